/*
 * Builds two maps of a cache database for a test to compare: one encoded from a summary, one read
 * back through the library.
 */
#include "tests/support/dbcache_fixture.h"

#include "tools/dbcache/cache_entry.h"

namespace zevro::dbcache {

std::map<std::string, std::string> ExpectedPairs(const UsedCacheSummary& summary) {
  std::map<std::string, std::string> pairs;
  for (const LiveRecord& record : summary.live) {
    pairs[EncodeKey(record.entry)] = EncodeData(record.entry);
  }
  pairs[BookkeepingKey(kDiskCacheSizeKey)] = EncodeInt32(summary.disk_cache_size);
  pairs[BookkeepingKey(kDiskCacheNumberKey)] = EncodeInt32(summary.disk_cache_number);
  // The stored data includes a terminating zero, one byte more than the name.
  pairs[BookkeepingKey(kExternalCacheNameKey)] = summary.external_cache_name + '\0';
  return pairs;
}

std::map<std::string, std::string> LibraryPairs(const std::string& path) {
  std::map<std::string, std::string> pairs;
  std::string error;
  std::unique_ptr<HashFile> file = HashFile::OpenReadOnly(path, &error);
  EXPECT_NE(file, nullptr) << error;
  // EXPECT_NE lets the function go on, so this return keeps a null file from being used.
  if (file == nullptr) return pairs;
  EXPECT_TRUE(file->ForEach([&](std::string_view key, std::string_view data) {
    // emplace keeps the first data of a key and returns false for a second.
    EXPECT_TRUE(pairs.emplace(key, data).second) << "a key seen twice";
  }));
  EXPECT_TRUE(file->Close());
  return pairs;
}

}  // namespace zevro::dbcache
