// Recovery of stale records from the bytes that the live file no longer
// uses, on used caches the library wrote.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "cacheindex/cache_index.h"
#include "tests/cacheindex/cacheindex_fixture.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/program_dir.h"
#include "tests/support/temp_dir.h"
#include "tools/dbcache/used_cache.h"

namespace zevro::cacheindex {
namespace {

// The key bytes of a record with this URL and POST digest.
std::string KeyOf(const std::string& url, const std::string& post_digest) {
  dbcache::CacheEntry entry;
  entry.url = url;
  entry.post_digest = post_digest;
  return dbcache::EncodeKey(entry);
}

TEST(StaleRecordsTest, FindsOldVersionsAndNothingElse) {
  ZEVRO_SKIP_WITHOUT_DB185();
  for (uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    TempDir dir;
    dbcache::UsedCacheOptions options;
    options.records = 3000;
    options.seed = seed;
    options.cached_files = false;
    std::string error;
    const auto summary = dbcache::WriteUsedCache(dir.path(), options, &error);
    ASSERT_TRUE(summary) << error;
    const std::string bytes = ReadFile(dir.path() + "/fat.db");
    const ReadResult read = ReadAll(bytes, true);
    EXPECT_TRUE(read.damage.empty());
    EXPECT_EQ(read.live.size(), summary->live.size());
    std::multimap<std::string, const dbcache::CacheEntry*> gone;
    for (const dbcache::CacheEntry& e : summary->gone)
      gone.emplace(KeyOf(e.url, e.post_digest), &e);
    std::map<std::string, const dbcache::CacheEntry*> live;
    for (const dbcache::LiveRecord& r : summary->live) {
      live[KeyOf(r.entry.url, r.entry.post_digest)] = &r.entry;
    }
    // Every stale record is a version that went, found where its bytes
    // are, never made of other bytes and never the live version again.
    std::set<const dbcache::CacheEntry*> found;
    std::set<uint64_t> offsets;
    for (const ReadRecord& r : read.stale) {
      const std::string key = KeyOf(r.record.url, r.record.post_digest);
      const dbcache::CacheEntry* match = nullptr;
      for (auto [at, end] = gone.equal_range(key); at != end; ++at) {
        const std::string data = dbcache::EncodeData(*at->second);
        if (SameFields(r.record, *at->second, nullptr) && r.where.offset >= data.size() &&
            bytes.substr(r.where.offset - data.size(), data.size()) == data &&
            bytes.compare(r.where.offset, at->first.size(), dbcache::EncodeKey(*at->second)) == 0) {
          match = at->second;
        }
      }
      EXPECT_NE(match, nullptr) << r.record.url;
      EXPECT_TRUE(found.insert(match).second) << r.record.url;
      auto now = live.find(key);
      if (now != live.end()) {
        EXPECT_FALSE(SameFields(r.record, *now->second, nullptr));
      }
      EXPECT_EQ(r.where.status, RecordStatus::kStale);
      EXPECT_EQ(r.where.page, r.where.offset / 4096);
      EXPECT_TRUE(offsets.insert(r.where.offset).second);
    }
    // Every version that went whose bytes are still there whole is found.
    // (The library closes the gap a deleted pair leaves by moving the pairs
    // below it, so most are gone for good.)
    std::set<const dbcache::CacheEntry*> intact;
    for (const dbcache::CacheEntry& e : summary->gone) {
      if (bytes.find(dbcache::EncodeData(e) + dbcache::EncodeKey(e)) != std::string::npos) {
        intact.insert(&e);
      }
    }
    EXPECT_EQ(found, intact);
    EXPECT_GT(found.size(), 50u);
  }
}

}  // namespace
}  // namespace zevro::cacheindex
