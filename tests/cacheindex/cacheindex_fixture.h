// Helpers for the tests of the exact reader: what it reads from bytes, and
// the comparison of its records with what the writer of real cache indexes
// stored.
#ifndef ZEVRO_TESTS_CACHEINDEX_CACHEINDEX_FIXTURE_H_
#define ZEVRO_TESTS_CACHEINDEX_CACHEINDEX_FIXTURE_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cacheindex/cache_index.h"
#include "tools/dbcache/cache_entry.h"

namespace zevro::cacheindex {

struct ReadRecord {
  CacheRecord record;
  RecordLocation where;
};

// Everything one ReadCacheIndex call reported.
struct ReadResult {
  ReadSummary summary;
  std::vector<ReadRecord> live;
  std::vector<ReadRecord> stale;
  std::map<std::string, std::string> bookkeeping;
  std::vector<Damage> damage;
  uint64_t largest_read = 0;                         // the largest single read asked for
  uint64_t bytes_read = 0;                           // all bytes asked for
  std::vector<std::pair<uint64_t, uint64_t>> reads;  // offset and size of each read
};

ReadResult ReadAll(const std::string& bytes, bool stale = false);
// The same from any source (the reads are not counted).
ReadResult ReadFrom(ByteSource& source, bool stale);

// The most reads that asked for bytes of one page of `page_size` bytes.
uint64_t MostReadsOfAPage(const ReadResult& result, uint64_t page_size);

// Key to data of every live pair the hash file reader finds, bookkeeping
// included, as HashFileReader hands them over.
std::map<std::string, std::string> ReaderPairs(const std::string& bytes,
                                               std::vector<Damage>* damage = nullptr);

// Whether the decoded record holds exactly the fields of the stored entry;
// when not, `why` names the first field that differs.
bool SameFields(const CacheRecord& record, const dbcache::CacheEntry& entry, std::string* why);

// The kinds of the damage reports, in order.
std::vector<DamageKind> KindsOf(const std::vector<Damage>& damage);

}  // namespace zevro::cacheindex

#endif  // ZEVRO_TESTS_CACHEINDEX_CACHEINDEX_FIXTURE_H_
