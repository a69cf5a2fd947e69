/*
 * Runs the readers over bytes in memory and gathers what they report into plain values that tests
 * can compare. ReadAll and ReadFrom pass a Collector to ReadCacheIndex; ReaderPairs goes one level
 * lower and drives HashFileReader with a PairCollector. The helper classes hold only references or
 * pointers to the caller's result, so that result must outlive them. SameFields and Same compare a
 * decoded record with a stored entry.
 */
#include "tests/cacheindex/cacheindex_fixture.h"

#include <algorithm>

namespace zevro::cacheindex {
namespace {

// The bytes of a string, counting what is asked for.
class CountingSource final : public ByteSource {
 public:
  // The result is shared with the Collector of the same call; each of the two writes its own
  // fields of it.
  CountingSource(std::string_view bytes, ReadResult& result) : memory_(bytes), result_(result) {}
  uint64_t Size() override { return memory_.Size(); }
  // Counts the size asked for before the read is made, so a read that comes back short or fails
  // counts in full. Tests can thus bound what the reader requests, not only what it gets.
  int64_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
    result_.largest_read = std::max<uint64_t>(result_.largest_read, n);
    result_.bytes_read += n;
    result_.reads.emplace_back(offset, n);
    return memory_.ReadAt(offset, buffer, n);
  }

 private:
  MemorySource memory_;
  ReadResult& result_;
};

class Collector final : public CacheIndexVisitor {
 public:
  explicit Collector(ReadResult& result) : result_(result) {}
  // Stores copies, because the reader decodes the next pair into the same record. Any status other
  // than kLive goes to the stale list.
  void OnRecord(const CacheRecord& record, const RecordLocation& where) override {
    (where.status == RecordStatus::kLive ? result_.live : result_.stale).push_back({record, where});
  }
  void OnBookkeeping(std::string_view name, std::string_view value) override {
    // A name reported twice keeps its last value.
    result_.bookkeeping[std::string(name)] = std::string(value);
  }
  void OnDamage(const Damage& damage) override { result_.damage.push_back(damage); }

 private:
  ReadResult& result_;
};

class PairCollector final : public HashFileVisitor {
 public:
  PairCollector(std::map<std::string, std::string>& pairs, std::vector<Damage>* damage)
      : pairs_(pairs), damage_(damage) {}
  void OnPair(std::string_view key, std::string_view data, const PairLocation&) override {
    // The views are copied into strings that outlast the callback. For a key reported twice
    // emplace keeps the first data, unlike the bookkeeping map above.
    pairs_.emplace(key, data);
  }
  void OnDamage(const Damage& damage) override {
    if (damage_ != nullptr) damage_->push_back(damage);
  }

 private:
  std::map<std::string, std::string>& pairs_;
  std::vector<Damage>* damage_;
};

// Writes the name only while `why` is still empty, so over a row of calls the first difference
// stays. `why` may be null.
template <typename A, typename B>
bool Same(const char* name, const A& a, const B& b, std::string* why) {
  if (a == b) return true;
  if (why != nullptr && why->empty()) *why = name;
  return false;
}

}  // namespace

ReadResult ReadAll(const std::string& bytes, bool stale) {
  ReadResult result;
  CountingSource source(bytes, result);
  Collector collector(result);
  ReadOptions options;
  options.stale = stale;
  result.summary = ReadCacheIndex(source, options, collector);
  return result;
}

// With no counting source the list of reads stays empty, and MostReadsOfAPage gives 0 for such a
// result.
ReadResult ReadFrom(ByteSource& source, bool stale) {
  ReadResult result;
  Collector collector(result);
  ReadOptions options;
  options.stale = stale;
  result.summary = ReadCacheIndex(source, options, collector);
  return result;
}

// A read counts once for each page it touches: with pages of 4096 bytes, 200 bytes from offset
// 4000 end at byte 4199 and count for pages 0 and 1. The page size must not be 0.
uint64_t MostReadsOfAPage(const ReadResult& result, uint64_t page_size) {
  std::map<uint64_t, uint64_t> reads_of;
  for (const auto& [offset, size] : result.reads) {
    // An empty read touches no page; at offset 0 the subtraction below would wrap around to the
    // largest 64-bit number.
    if (size == 0) continue;
    for (uint64_t page = offset / page_size; page <= (offset + size - 1) / page_size; ++page) {
      ++reads_of[page];
    }
  }
  uint64_t most = 0;
  for (const auto& [page, reads] : reads_of) most = std::max(most, reads);
  return most;
}

std::map<std::string, std::string> ReaderPairs(const std::string& bytes,
                                               std::vector<Damage>* damage) {
  std::map<std::string, std::string> pairs;
  MemorySource source(bytes);
  PairCollector collector(pairs, damage);
  HashFileReader reader(source);
  // Pairs are read only after the header was accepted. Otherwise the map stays empty, and
  // `damage`, when given, holds whatever was reported.
  if (reader.ReadHeader(nullptr, collector)) reader.ReadLivePairs(collector, false);
  return pairs;
}

// `why` must come in empty, as Same leaves earlier text alone. The &= does not stop at a
// difference, so all fields are compared; if url and method both differ, `why` says "url".
bool SameFields(const CacheRecord& r, const dbcache::CacheEntry& e, std::string* why) {
  bool same = Same("url", r.url, e.url, why);
  same &= Same("post_digest", r.post_digest, e.post_digest, why);
  same &= Same("version", r.version, e.version, why);
  same &= Same("last_modified", r.last_modified, e.last_modified, why);
  same &= Same("last_accessed", r.last_accessed, e.last_accessed, why);
  same &= Same("expires", r.expires, e.expires, why);
  same &= Same("content_length", r.content_length, e.content_length, why);
  same &= Same("from_browser_maker", r.from_browser_maker, e.from_browser_maker, why);
  same &= Same("lock_date", r.lock_date, e.lock_date, why);
  same &= Same("local_name", r.local_name, e.local_name, why);
  same &= Same("name_length", r.name_length, e.name_length, why);
  same &= Same("relative_path", r.relative_path, e.relative_path, why);
  same &= Same("security_flag", r.security_flag, e.security_flag, why);
  same &= Same("key_size", r.key_size, e.key_size, why);
  same &= Same("secret_key_size", r.secret_key_size, e.secret_key_size, why);
  same &= Same("cipher", r.cipher, e.cipher, why);
  same &= Same("certificate", r.certificate, e.certificate, why);
  same &= Same("security_info", r.security_info, e.security_info, why);
  same &= Same("method", r.method, e.method, why);
  same &= Same("post_headers", r.post_headers, e.post_headers, why);
  same &= Same("content_type", r.content_type, e.content_type, why);
  same &= Same("content_encoding", r.content_encoding, e.content_encoding, why);
  same &= Same("charset", r.charset, e.charset, why);
  same &= Same("incomplete", r.incomplete, e.incomplete, why);
  same &= Same("real_content_length", r.real_content_length, e.real_content_length, why);
  same &= Same("page_services_url", r.page_services_url, e.page_services_url, why);
  return same;
}

// Repeated kinds are kept, so tests can check the number of reports as well as their order.
std::vector<DamageKind> KindsOf(const std::vector<Damage>& damage) {
  std::vector<DamageKind> kinds;
  for (const Damage& d : damage) kinds.push_back(d.kind);
  return kinds;
}

}  // namespace zevro::cacheindex
