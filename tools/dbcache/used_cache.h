// Cache indexes as a browser leaves them after a year of use, written
// through the real database library (db185.h): a few hundred to many
// thousand records with dates spread over a year, pages fetched with a
// form's body (POST), pairs bigger than a page, records deleted and others
// stored again over their old version (which leaves their old bytes in the
// pages' free space), and the three bookkeeping pairs. The cached files are
// written beside "fat.db" under their local names: most exist, a few are
// missing, a few are on disk in lower case only.
#ifndef ZEVRO_TOOLS_DBCACHE_USED_CACHE_H_
#define ZEVRO_TOOLS_DBCACHE_USED_CACHE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/dbcache/cache_entry.h"
#include "tools/dbcache/db185.h"

namespace zevro::dbcache {

// What WriteUsedCache makes. The counts are exact: each names the number of
// records of its kind (so 0 gives none).
struct UsedCacheOptions {
  uint64_t records = 1000;  // URLs fetched, each stored once at first
  uint64_t seed = 1;
  // Defaults: a tenth of the records for deleted and revisited ones, a
  // twentieth for POST entries and re-fetches, one in 200 for big pairs
  // (at least 2).
  std::optional<uint64_t> deleted;    // removed again; some are re-fetched
  std::optional<uint64_t> refetched;  // of the deleted, stored again later
  std::optional<uint64_t> revisited;  // stored again over their old version
  std::optional<uint64_t> post;       // keys with the MD5 of a form's body
  std::optional<uint64_t> big;        // pairs bigger than a page
  int32_t version = 3;                // record format version: 3, 4 or 5
  HashOptions hash;
  bool cached_files = true;  // write the cached files too
  bool linked_site = false;  // store the pages and images of LinkedSite() too
  bool varied_text = false;  // pages of varied text (prose.h) instead of one sentence
};

// A live record of the written cache.
struct LiveRecord {
  CacheEntry entry;
  // The name its cached file has on disk: the local name, its lower-case
  // form, or empty when the file is missing (or no files were written).
  std::string file_name;
};

struct UsedCacheSummary {
  std::vector<LiveRecord> live;  // in the order of their last store
  // Every version that is no longer live, in the order it went: deleted
  // records and the old versions of revisited and re-fetched ones. Their
  // bytes may linger in the file's free space.
  std::vector<CacheEntry> gone;
  uint64_t deleted = 0;         // records deleted and not stored again
  uint64_t stored_again = 0;    // revisits and re-fetches
  uint64_t post = 0;            // live records with a POST digest
  uint64_t big = 0;             // live pairs bigger than a page
  uint64_t files = 0;           // cached files written
  uint64_t bytes = 0;           // size of "fat.db"
  int32_t disk_cache_size = 0;  // the bookkeeping values written
  int32_t disk_cache_number = 0;
  std::string external_cache_name;
};

// Writes `directory`/fat.db through the library and the cached files beside
// it; `directory` is created when missing. Every pair is then read back
// through the library and compared with what was stored. The same options
// give the same bytes. nullopt, with the reason in `error`, when the library
// is missing, an option is out of range, or a write or the check fails.
std::optional<UsedCacheSummary> WriteUsedCache(const std::string& directory,
                                               const UsedCacheOptions& options, std::string* error);

}  // namespace zevro::dbcache

#endif  // ZEVRO_TOOLS_DBCACHE_USED_CACHE_H_
