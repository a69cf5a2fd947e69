// The reader against the library itself, on used caches the library wrote.
#include "cacheindex/cache_index.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tests/cacheindex/cacheindex_fixture.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/program_dir.h"
#include "tests/support/temp_dir.h"
#include "tools/dbcache/used_cache.h"

namespace zevro::cacheindex {
namespace {

using dbcache::UsedCacheOptions;

// One generated cache. The test copies every field except the name into UsedCacheOptions; the name
// labels the failures of that row.
struct Variant {
  const char* name;
  uint64_t records;
  int32_t version;
  unsigned bucket_size;
  int byte_order;
  uint64_t big;
  uint64_t seed;
};

// Apart from the record count, big and seed, a row departs from the first one in at most one of
// version, bucket size and byte order, so the name of a failing row points at the format feature
// involved.
constexpr Variant kVariants[] = {
    {"3000 records, version 3", 3000, 3, 4096, dbcache::kLittleEndian, 15, 1},
    {"version 4", 800, 4, 4096, dbcache::kLittleEndian, 4, 2},
    {"version 5", 800, 5, 4096, dbcache::kLittleEndian, 4, 3},
    {"big-endian pages", 800, 3, 4096, dbcache::kBigEndian, 4, 4},
    {"8 KiB buckets", 800, 3, 8192, dbcache::kLittleEndian, 4, 5},
    {"many big pairs", 1200, 3, 4096, dbcache::kLittleEndian, 150, 6},
    {"a few records", 12, 3, 4096, dbcache::kLittleEndian, 2, 7},
};

TEST(CacheIndexTest, ReadsEveryLivePairAsTheLibraryDoes) {
  ZEVRO_SKIP_WITHOUT_DB185();
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    TempDir dir;
    UsedCacheOptions options;
    options.records = v.records;
    options.version = v.version;
    options.hash.bucket_size = v.bucket_size;
    options.hash.byte_order = v.byte_order;
    options.big = v.big;
    options.seed = v.seed;
    // Only fat.db is read below, so the files its records name are not needed.
    options.cached_files = false;
    std::string error;
    const auto summary = dbcache::WriteUsedCache(dir.path(), options, &error);
    ASSERT_TRUE(summary) << error;
    const std::string path = dir.path() + "/fat.db";
    const std::string bytes = ReadFile(path);

    // The pairs, byte for byte, as the library's own seq returns them.
    std::vector<Damage> damage;
    EXPECT_EQ(ReaderPairs(bytes, &damage), dbcache::LibraryPairs(path));
    EXPECT_TRUE(damage.empty());

    // The records, field for field, as they were stored.
    const ReadResult read = ReadAll(bytes);
    EXPECT_TRUE(read.summary.readable);
    EXPECT_TRUE(read.damage.empty());
    // The loop below walks the records read and would not notice a stored one that is missing, so
    // the counts must agree first. A failed ASSERT leaves the whole test, later variants included.
    ASSERT_EQ(read.live.size(), summary->live.size());
    std::map<std::string, const dbcache::CacheEntry*> stored;
    for (const dbcache::LiveRecord& record : summary->live) {
      // The map points into summary->live, which stays unchanged for as long as the map is used.
      stored[dbcache::EncodeKey(record.entry)] = &record.entry;
    }
    std::set<uint64_t> offsets;
    for (const ReadRecord& r : read.live) {
      // The key is rebuilt from the decoded URL and POST digest alone, so an error in either shows
      // as a failed lookup.
      dbcache::CacheEntry key_only;
      key_only.url = r.record.url;
      key_only.post_digest = r.record.post_digest;
      auto found = stored.find(dbcache::EncodeKey(key_only));
      ASSERT_NE(found, stored.end()) << r.record.url;
      std::string why;
      EXPECT_TRUE(SameFields(r.record, *found->second, &why)) << r.record.url << ": " << why;
      EXPECT_EQ(r.where.status, RecordStatus::kLive);
      // With 4096-byte buckets a key at offset 8200 lies on page 2, with 8192-byte buckets on page
      // 1.
      EXPECT_EQ(r.where.page, r.where.offset / v.bucket_size);
      // The offset must lead to the first byte of the key itself. The four bytes compared are the
      // key's size field, so this shows that a key of the right size starts there, not which one.
      EXPECT_EQ(bytes.substr(r.where.offset, 4), dbcache::EncodeKey(*found->second).substr(0, 4));
      EXPECT_TRUE(offsets.insert(r.where.offset).second);
      // The limit applies to key and data together: with 4096-byte buckets a pair of 4082 bytes is
      // not big, one of 4083 is.
      EXPECT_EQ(r.where.big, dbcache::EncodeKey(*found->second).size() +
                                     dbcache::EncodeData(*found->second).size() >
                                 v.bucket_size - 14);
    }
    EXPECT_EQ(read.summary.live, summary->live.size());
    EXPECT_EQ(read.summary.stale, 0u);

    // The bookkeeping pairs.
    EXPECT_EQ(read.bookkeeping.at("INT_DiskCacheSize"),
              dbcache::EncodeInt32(summary->disk_cache_size));
    EXPECT_EQ(read.bookkeeping.at("INT_DiskCacheNumber"),
              dbcache::EncodeInt32(summary->disk_cache_number));
    EXPECT_EQ(read.bookkeeping.at("INT_ExternalCacheNameString"),
              summary->external_cache_name + '\0');
    // The header counts the three bookkeeping pairs too: 100 live records give 103 keys.
    EXPECT_EQ(read.summary.header.keys, static_cast<int32_t>(summary->live.size() + 3));
  }
}

// Pages are read in windows of a bounded size, each page at most once per
// pass: memory and work follow the window, not the file.
TEST(CacheIndexTest, ReadsEachPageOncePerPassInBoundedWindows) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir dir;
  UsedCacheOptions options;
  options.records = 4000;
  options.cached_files = false;
  std::string error;
  ASSERT_TRUE(dbcache::WriteUsedCache(dir.path(), options, &error)) << error;
  const std::string bytes = ReadFile(dir.path() + "/fat.db");
  // A file that fits one window could be read whole without breaking the bound, so the checks
  // below need one well above it.
  ASSERT_GT(bytes.size(), 4 * kReadWindowBytes);
  const ReadResult live = ReadAll(bytes);
  EXPECT_LE(live.largest_read, kReadWindowBytes);
  EXPECT_LE(live.bytes_read, bytes.size() + kHeaderSize);
  EXPECT_EQ(MostReadsOfAPage(live, 4096), 1u);
  const ReadResult stale = ReadAll(bytes, true);
  EXPECT_LE(stale.largest_read, kReadWindowBytes);
  EXPECT_LE(stale.bytes_read, 2 * bytes.size() + kHeaderSize);
  // Asking for stale records adds a second pass over the pages, hence twice the bytes and exactly
  // two reads for the busiest page.
  EXPECT_EQ(MostReadsOfAPage(stale, 4096), 2u);
  EXPECT_EQ(stale.live.size(), live.live.size());
}

}  // namespace
}  // namespace zevro::cacheindex
