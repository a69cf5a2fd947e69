// Recovery of stale records from the bytes that the live file no longer
// uses, on used caches the library wrote.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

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

// The bytes of a used cache of 200 records the library wrote, without
// cached files; empty (and the test failed) when it could not be written.
std::string SmallUsedCache() {
  TempDir dir;
  dbcache::UsedCacheOptions options;
  options.records = 200;
  options.cached_files = false;
  std::string error;
  if (!dbcache::WriteUsedCache(dir.path(), options, &error)) {
    ADD_FAILURE() << error;
    return "";
  }
  return ReadFile(dir.path() + "/fat.db");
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

// Unused bytes are searched several places at a time: a stale pair is
// found wherever it lies, at each place of the first blocks of a page
// searched, and at the very end of the bytes.
TEST(StaleRecordsTest, FindsAStalePairAtEveryPlace) {
  ZEVRO_SKIP_WITHOUT_DB185();
  const std::string file = SmallUsedCache();
  ASSERT_FALSE(file.empty());
  ASSERT_EQ(file.size() % 4096, 0u);
  dbcache::CacheEntry entry;
  entry.url = "http://stale.example/page.htm";
  entry.local_name = "M0STALE0.HTM";
  entry.last_modified = 852076800;
  const std::string data = dbcache::EncodeData(entry);
  const std::string pair = data + dbcache::EncodeKey(entry);
  std::vector<size_t> places;
  for (size_t place = 0; place < 48; ++place) places.push_back(place);
  places.push_back(4096 - pair.size());
  for (const size_t place : places) {
    SCOPED_TRACE(place);
    // A page past every chain: the pair amid zeros and bytes that look
    // like the start of a version.
    std::string page(4096, '\0');
    for (size_t i = 0; i < page.size(); i += 7) page[i] = static_cast<char>(i % 3 == 0 ? 4 : 0x41);
    page.replace(place, pair.size(), pair);
    const ReadResult read = ReadAll(file + page, true);
    std::vector<uint64_t> found;
    for (const ReadRecord& r : read.stale) {
      if (r.where.offset >= file.size()) found.push_back(r.where.offset);
    }
    EXPECT_EQ(found, std::vector<uint64_t>{file.size() + place + data.size()});
  }
}

// A newer pair written over the end of an old one leaves the old pair no
// record, also where all it changed is the end of a POST digest, which no
// column shows: the newer data's start is enough, whether that data was cut
// in its turn or runs on into the live pairs of the page.
TEST(StaleRecordsTest, APairOverlappedByANewerOneIsNone) {
  ZEVRO_SKIP_WITHOUT_DB185();
  const std::string file = SmallUsedCache();
  ASSERT_FALSE(file.empty());
  constexpr size_t kPage = 4096;
  dbcache::CacheEntry entry;
  entry.url = "http://stale.example/cgi-bin/zoek";
  entry.post_digest = std::string(16, '\x5A');
  entry.local_name = "M0STALE0.HTM";
  entry.post_headers = "Content-type: application/x-www-form-urlencoded";
  const std::string pair = dbcache::EncodeData(entry) + dbcache::EncodeKey(entry);
  // The start of a newer data value: its size (150) and version (3).
  const std::string newer_start("\x96\0\0\0\x03\0\0\0", 8);
  auto get16 = [](const std::string& bytes, size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  // A page of a bucket chain with room for the pair in its free space.
  size_t chain_page = 0;
  size_t lowest = 0;
  for (size_t page = 1; page < file.size() / kPage && chain_page == 0; ++page) {
    const size_t base = page * kPage;
    const size_t n = get16(file, base);
    lowest = n == 0 ? 0 : get16(file, base + 2 * (n + 2));
    if (n >= 2 && lowest <= 3900 && lowest >= (n + 3) * 2 + pair.size() + 8) chain_page = page;
  }
  ASSERT_NE(chain_page, 0u);

  struct Case {
    const char* name;
    std::string bytes;
    size_t pair_at;  // where the old pair begins in `bytes`
  };
  // A page past every chain, the newer data cut by bytes that no value holds.
  std::string whole = file + std::string(kPage, '\xFF');
  const size_t whole_at = file.size() + 100;
  // The chain page, the pair ending 4 bytes before the live pairs, so that
  // the newer data runs on into them.
  std::string chain = file;
  const size_t chain_at = chain_page * kPage + lowest - 4 - pair.size();
  const Case cases[] = {{"cut in its turn", whole, whole_at},
                        {"running on into the live pairs", chain, chain_at}};
  for (const Case& c : cases) {
    for (const bool overlapped : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (overlapped ? ", overlapped" : ""));
      std::string bytes = c.bytes;
      bytes.replace(c.pair_at, pair.size(), pair);
      if (overlapped) bytes.replace(c.pair_at + pair.size() - 4, newer_start.size(), newer_start);
      const ReadResult read = ReadAll(bytes, true);
      size_t found = 0;
      for (const ReadRecord& r : read.stale) found += r.record.url == entry.url;
      EXPECT_EQ(found, overlapped ? 0u : 1u);
    }
  }
}

}  // namespace
}  // namespace zevro::cacheindex
