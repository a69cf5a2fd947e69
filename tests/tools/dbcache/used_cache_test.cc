/*
 * Writes cache directories with WriteUsedCache and compares what lies on disk with the summary it
 * returns. The index is read back in two ways, through LibraryPairs and through the text of an
 * external dump program, and both results are held against ExpectedPairs. Other tests look at the
 * raw index bytes and the cached files, at repeatability for a fixed seed, and at refused options.
 * Tests that write an index first pass a skip macro for the database library.
 */
#include "tools/dbcache/used_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "tests/support/dbcache_fixture.h"
#include "tests/support/files.h"
#include "tests/support/program_dir.h"
#include "tests/support/temp_dir.h"
#include "tools/dbcache/cache_entry.h"

namespace zevro::dbcache {
namespace {

namespace fs = std::filesystem;

// Seconds since 1970 at the start of each year in UTC; the two lie 365 days, or 31536000 seconds,
// apart.
constexpr int32_t kYear1997 = 852076800;
constexpr int32_t kYear1998 = 883612800;
constexpr int32_t kDay = 86400;

// A failure is recorded but does not stop the test: the caller goes on with an empty summary, so
// its own checks may fail as well.
UsedCacheSummary WriteOrFail(const std::string& dir, const UsedCacheOptions& options) {
  std::string error;
  auto summary = WriteUsedCache(dir, options, &error);
  EXPECT_TRUE(summary.has_value()) << error;
  return summary.value_or(UsedCacheSummary{});
}

TEST(UsedCacheTest, EveryPairReadsBackThroughTheLibrary) {
  ZEVRO_SKIP_WITHOUT_DB185();
  struct Case {
    const char* name;
    int32_t version;
    unsigned bucket_size;
    int byte_order;
  };
  const Case cases[] = {
      {"version 3", 3, 4096, kLittleEndian},     {"version 4", 4, 4096, kLittleEndian},
      {"version 5", 5, 4096, kLittleEndian},     {"big-endian pages", 3, 4096, kBigEndian},
      {"8 KiB buckets", 3, 8192, kLittleEndian},
  };
  // Each case gets its own directory and the same seed and record count, so the cases differ in
  // format alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    UsedCacheOptions options;
    options.records = 600;
    options.seed = 7;
    options.version = c.version;
    options.hash.bucket_size = c.bucket_size;
    options.hash.byte_order = c.byte_order;
    options.big = 12;
    const UsedCacheSummary summary = WriteOrFail(dir.path(), options);
    // 600 fetched, 60 deleted of which 30 fetched again.
    EXPECT_EQ(summary.live.size(), 570u);
    // Those deleted and not fetched again: 60 - 30.
    EXPECT_EQ(summary.deleted, 30u);
    EXPECT_EQ(summary.stored_again, 90u);
    EXPECT_EQ(summary.big, 12u);
    EXPECT_EQ(LibraryPairs(dir.path() + "/fat.db"), ExpectedPairs(summary));
    // The index is a whole number of buckets long.
    EXPECT_EQ(summary.bytes % c.bucket_size, 0u);
  }
}

// A second oracle that shares no declaration with the writer: the dump
// program of the library's own package.
TEST(UsedCacheTest, LibraryDumpProgramReadsTheSamePairs) {
  ZEVRO_SKIP_WITHOUT_DB185();
  const char* dump = "/usr/bin/db_dump185";
  if (!fs::exists(dump)) GTEST_SKIP() << dump << " is not installed";
  TempDir dir;
  UsedCacheOptions options;
  options.records = 400;
  const UsedCacheSummary summary = WriteOrFail(dir.path(), options);
  // The quotes keep the path one shell argument even if it contains spaces.
  const std::string command = std::string(dump) + " '" + dir.path() + "/fat.db'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[65536];
  // Appends by count, since the buffer is not zero-terminated. The pipe is drained before pclose,
  // which waits for the program to end.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  ASSERT_EQ(::pclose(pipe), 0);
  // After "HEADER=END", one line of hexadecimal bytes per key, then one
  // per data.
  const size_t body = output.find("HEADER=END\n");
  ASSERT_NE(body, std::string::npos);
  std::vector<std::string> lines;
  // 11 is the length of "HEADER=END\n", so this starts at the first key line. A last line without
  // a newline is still taken, because end then falls back to the size of the output.
  for (size_t at = body + 11; at < output.size();) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    std::string hex = output.substr(at, end - at);
    hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
    std::string bytes;
    // Two digits make one byte: "4d30" becomes "M0".
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
      bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    lines.push_back(bytes);
    at = end + 1;
  }
  // Keys and data alternate, so an odd count would leave a key without data and let lines[i + 1]
  // below run past the end.
  ASSERT_EQ(lines.size() % 2, 0u);
  std::map<std::string, std::string> dumped;
  for (size_t i = 0; i < lines.size(); i += 2) dumped[lines[i]] = lines[i + 1];
  EXPECT_EQ(dumped, ExpectedPairs(summary));
}

TEST(UsedCacheTest, HoldsWhatAUsedCacheHas) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir dir;
  UsedCacheOptions options;
  options.records = 2000;
  options.seed = 3;
  const UsedCacheSummary summary = WriteOrFail(dir.path(), options);
  const std::string bytes = ReadFile(dir.path() + "/fat.db");

  // Dates spread over 1997.
  int32_t first = kYear1998;
  int32_t last = kYear1997;
  for (const LiveRecord& record : summary.live) {
    first = std::min(first, record.entry.last_accessed);
    last = std::max(last, record.entry.last_accessed);
    EXPECT_LE(record.entry.last_modified, record.entry.last_accessed);
  }
  EXPECT_GE(first, kYear1997);
  EXPECT_LT(last, kYear1998);
  EXPECT_GT(last - first, 300 * kDay);

  // POST keys, and pairs bigger than a page, by key and by data.
  size_t post = 0;
  size_t big_keys = 0;
  size_t big_data = 0;
  for (const LiveRecord& record : summary.live) {
    if (record.entry.post_digest.size() == 16) ++post;
    // A page is as large as a bucket here. Key and data are measured apart, so one record can
    // count in both totals.
    if (EncodeKey(record.entry).size() > options.hash.bucket_size) ++big_keys;
    if (EncodeData(record.entry).size() > options.hash.bucket_size) ++big_data;
  }
  EXPECT_EQ(post, summary.post);
  EXPECT_GT(post, 50u);
  EXPECT_EQ(summary.big, 10u);
  EXPECT_GT(big_keys, 0u);
  EXPECT_GT(big_data, 0u);

  // Versions that went (deleted, or stored over) leave bytes behind.
  EXPECT_EQ(summary.gone.size(), 200u + 200u);
  // Counts a version only if its encoded data survives in one piece somewhere in the file. Space
  // may have been used again, so the test asks for a small part of the 400.
  size_t lingering = 0;
  for (const CacheEntry& entry : summary.gone) {
    if (bytes.find(EncodeData(entry)) != std::string::npos) ++lingering;
  }
  EXPECT_GT(lingering, 20u);

  // The bookkeeping pairs.
  const std::map<std::string, std::string> pairs = LibraryPairs(dir.path() + "/fat.db");
  EXPECT_EQ(pairs.at(BookkeepingKey(kDiskCacheNumberKey)), EncodeInt32(2000 + 100 + 1));
  // Summed in 64 bits and narrowed once at the end, to fit the four bytes that EncodeInt32 writes.
  int64_t total = 0;
  for (const LiveRecord& record : summary.live) total += record.entry.content_length;
  EXPECT_EQ(pairs.at(BookkeepingKey(kDiskCacheSizeKey)), EncodeInt32(static_cast<int32_t>(total)));
  // The stored name includes its terminating zero byte.
  EXPECT_EQ(pairs.at(BookkeepingKey(kExternalCacheNameKey)), summary.external_cache_name + '\0');

  // The cached files: most under their names, some in lower case, some gone.
  size_t lower = 0;
  size_t missing = 0;
  for (const LiveRecord& record : summary.live) {
    const std::string& name = *record.entry.local_name;
    // An empty file_name marks a record whose cached file is gone; nothing may then exist under
    // the name in the index.
    if (record.file_name.empty()) {
      ++missing;
      EXPECT_FALSE(fs::exists(dir.path() + "/" + name)) << name;
      continue;
    }
    // file_name is the name on disk, which may differ from the indexed one, so the size is looked
    // up under file_name.
    if (record.file_name != name) ++lower;
    EXPECT_EQ(fs::file_size(dir.path() + "/" + record.file_name), record.entry.content_length);
  }
  EXPECT_GT(lower, 10u);
  EXPECT_GT(missing, 10u);
  EXPECT_EQ(summary.files, summary.live.size() - missing);
  // One more than the cached files, for fat.db itself.
  EXPECT_EQ(FilesIn(dir.path()).size(), summary.files + 1);
}

TEST(UsedCacheTest, SameOptionsGiveTheSameBytes) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir first;
  TempDir second;
  TempDir other;
  UsedCacheOptions options;
  options.records = 1500;
  options.seed = 11;
  WriteOrFail(first.path(), options);
  WriteOrFail(second.path(), options);
  const auto contents = FilesIn(first.path());
  EXPECT_EQ(contents, FilesIn(second.path()));
  // Nothing but the seed changes, so a different index shows that the seed takes effect.
  options.seed = 12;
  WriteOrFail(other.path(), options);
  EXPECT_NE(contents.at("fat.db"), ReadFile(other.path() + "/fat.db"));
}

TEST(UsedCacheTest, RefusesOptionsOutOfRange) {
  struct Case {
    const char* name;
    UsedCacheOptions options;
  };
  // Starts from ten records and applies one change, so the limits below are relative to ten: 11
  // deleted is one too many.
  auto with = [](auto change) {
    UsedCacheOptions options;
    options.records = 10;
    change(options);
    return options;
  };
  const Case cases[] = {
      {"version 2", with([](UsedCacheOptions& o) { o.version = 2; })},
      {"version 6", with([](UsedCacheOptions& o) { o.version = 6; })},
      {"bucket size not a power of two",
       with([](UsedCacheOptions& o) { o.hash.bucket_size = 5000; })},
      {"bucket size too small", with([](UsedCacheOptions& o) { o.hash.bucket_size = 2048; })},
      {"byte order", with([](UsedCacheOptions& o) { o.hash.byte_order = 3412; })},
      {"more deleted than records", with([](UsedCacheOptions& o) { o.deleted = 11; })},
      {"more re-fetched than deleted", with([](UsedCacheOptions& o) {
         o.deleted = 2;
         o.refetched = 3;
       })},
      {"big ones cannot be deleted", with([](UsedCacheOptions& o) {
         // Neither number exceeds ten alone, but 6 + 5 = 11 records would be needed if big ones
         // are never deleted.
         o.big = 6;
         o.deleted = 5;
       })},
  };
  // There is no skip here, so options must be refused even without the library. A refusal has to
  // give a reason and leave no index behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string error;
    EXPECT_FALSE(WriteUsedCache(dir.path() + "/cache", c.options, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(dir.path() + "/cache/fat.db"));
  }
}

}  // namespace
}  // namespace zevro::dbcache
