#include "tools/cachegen/synthetic_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/env.h"
#include "scanner/scan.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace zevro::cachegen {
namespace {

class CountingListener final : public ScanListener {
 public:
  explicit CountingListener(std::string directory) : directory_(std::move(directory)) {}
  void OnIndexLine(uint64_t, std::string_view local_name) override {
    ++urls;
    names.emplace(local_name);
  }
  bool CachedFileExists(std::string_view local_name) override {
    const bool present =
        std::filesystem::is_regular_file(directory_ + "/" + std::string(local_name));
    if (!present) ++missing;
    return present;
  }
  void OnReportEntry(const ReportEntry&) override { ++entries; }

  uint64_t urls = 0, missing = 0, entries = 0;
  std::set<std::string> names;

 private:
  std::string directory_;
};

// What the scan finds is what the generator wrote: one URL per record,
// each paired with the name of a cached file that exists, and nothing that
// the filler made up.
TEST(SyntheticCacheTest, ScanFindsEveryRecordAndItsFile) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const SyntheticOptions options{.bytes = 1'000'003, .files = 60, .seed = 5};
  const auto summary = WriteSyntheticCache(dir.path(), options);
  ASSERT_TRUE(summary.has_value());
  const std::string index_path = dir.path() + "/fat.db";
  EXPECT_EQ(summary->bytes, options.bytes);
  EXPECT_EQ(std::filesystem::file_size(index_path), options.bytes);
  EXPECT_GT(summary->records, options.bytes / (kSyntheticRecordSpacing + 60));
  EXPECT_LT(summary->records, options.bytes / (kSyntheticRecordSpacing - 60));

  auto file = PosixEnv().Open(index_path, OpenMode::kReadOnly);
  ASSERT_NE(file, nullptr);
  CountingListener listener(dir.path());
  ASSERT_TRUE(ScanCacheIndex(*file, 0, ScanState::kLocalName, listener));
  EXPECT_EQ(listener.urls, summary->records);
  EXPECT_EQ(listener.missing, 0u);
  EXPECT_GT(listener.names.size(), 50u);       // the records reuse most names
  EXPECT_LT(listener.entries, listener.urls);  // some URLs repeat the one before
  EXPECT_GT(listener.entries, listener.urls * 9 / 10);

  // The same options give the same bytes.
  TempDir again;
  ASSERT_TRUE(WriteSyntheticCache(again.path(), options).has_value());
  EXPECT_TRUE(ReadFile(again.path() + "/fat.db") == ReadFile(index_path));
}

TEST(SyntheticCacheTest, RefusesACacheWithoutFiles) {
  TempDir dir;
  EXPECT_FALSE(WriteSyntheticCache(dir.path(), {.bytes = 10000, .files = 0, .seed = 1}));
}

}  // namespace
}  // namespace zevro::cachegen
