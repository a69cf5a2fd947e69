// Where the reader of a cache index takes its bytes from: a file, or bytes
// in memory for tests and fuzzing.
#ifndef ZEVRO_CACHEINDEX_BYTE_SOURCE_H_
#define ZEVRO_CACHEINDEX_BYTE_SOURCE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zevro::cacheindex {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The number of bytes the source holds.
  virtual uint64_t Size() = 0;
  // Reads up to `n` bytes from 0-based `offset` into `buffer`. Returns the
  // count read (less than `n` only at the end), or -1 when the read fails.
  virtual int64_t ReadAt(uint64_t offset, void* buffer, size_t n) = 0;
};

// The bytes of a string, which must outlive the source.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Size() override { return bytes_.size(); }
  int64_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
    if (offset >= bytes_.size()) return 0;
    const size_t count = std::min<uint64_t>(n, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, count);
    return static_cast<int64_t>(count);
  }

 private:
  std::string_view bytes_;
};

}  // namespace zevro::cacheindex

#endif  // ZEVRO_CACHEINDEX_BYTE_SOURCE_H_
