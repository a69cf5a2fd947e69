// Any bytes as a cache index: the exact reader, with and without the
// recovery of stale records (the first byte's lowest bit). Invariants: every
// read stays within the bytes given, each page is read at most once per
// pass (so no chain loops), and every record lies within the file, on the
// page it names, in bytes of its own.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "cacheindex/cache_index.h"

namespace {

using namespace zevro::cacheindex;

void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

class CheckedSource final : public ByteSource {
 public:
  explicit CheckedSource(std::string_view bytes) : memory_(bytes), size_(bytes.size()) {}
  uint64_t Size() override { return size_; }
  int64_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
    if (offset >= size_ && size_ > 0) Fail("a read starts past the end");
    ++reads_;
    return memory_.ReadAt(offset, buffer, n);
  }
  uint64_t reads() const { return reads_; }

 private:
  MemorySource memory_;
  uint64_t size_;
  uint64_t reads_ = 0;
};

class Checker final : public CacheIndexVisitor {
 public:
  explicit Checker(uint64_t size) : size_(size) {}
  void OnRecord(const CacheRecord&, const RecordLocation& where) override {
    if (where.offset >= size_) Fail("a record lies past the end");
    ++records_;
    places_.push_back({where.offset, where.page});
  }
  void OnDamage(const Damage&) override {}
  uint64_t records_ = 0;
  std::vector<std::pair<uint64_t, uint64_t>> places_;  // offset, page

 private:
  uint64_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ReadOptions options;
  options.stale = (data[0] & 1) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckedSource source(bytes);
  Checker checker(bytes.size());
  const ReadSummary summary = ReadCacheIndex(source, options, checker);
  if (!summary.readable) {
    if (checker.records_ != 0) Fail("records from a file without a header");
    return 0;
  }
  for (const auto& [offset, page] : checker.places_) {
    if (summary.bucket_size == 0 || offset / summary.bucket_size != page) {
      Fail("a record is not on the page it names");
    }
  }
  // The header once, then each page at most once per pass.
  const uint64_t passes = options.stale ? 2 : 1;
  if (source.reads() > 1 + passes * summary.pages) Fail("a page was read twice in a pass");
  // Records take bytes of their own: a key and a data value at least.
  if (checker.records_ * (kMinKeySize + kMinDataSize) > bytes.size()) {
    Fail("more records than the bytes can hold");
  }
  if (checker.records_ != summary.live + summary.stale) Fail("records miscounted");
  return 0;
}
