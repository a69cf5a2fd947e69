// The scan over cache indexes written by the real database library (DB 1.85
// hash files, through tools/dbcache). The library fills each page from its
// end, and a pair's key, which holds the URL, lies above its data, which
// holds the local name and the content type: so the last bytes of the file
// very often hold the URL of a live record. The scan finds it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "scanner/scan.h"
#include "tests/support/program_dir.h"
#include "tests/support/reference_scan.h"
#include "tests/support/string_file.h"
#include "tests/support/temp_dir.h"
#include "tools/dbcache/used_cache.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

struct Line {
  uint64_t position;
  std::string local_name;
  bool operator==(const Line&) const = default;
};

// Records the index lines and the reported URLs; the cached files present
// are the ones the generator wrote.
class Recorder final : public ScanListener {
 public:
  explicit Recorder(const fs::path& cache) : cache_(cache) {}
  void OnIndexLine(uint64_t position, std::string_view local_name) override {
    lines.push_back({position, std::string(local_name)});
  }
  bool CachedFileExists(std::string_view local_name) override {
    return fs::exists(cache_ / local_name);
  }
  void OnReportEntry(const ReportEntry& entry) override { reported.emplace_back(entry.Url); }

  std::vector<Line> lines;
  std::vector<std::string> reported;

 private:
  fs::path cache_;
};

TEST(RealCacheTest, TheLastRecordOfTheFileIsFound) {
  std::string message;
  if (!dbcache::LibraryAvailable(&message)) GTEST_SKIP() << "needs libdb1-compat: " << message;
  struct Case {
    uint64_t records;
    uint64_t seed;
  } cases[] = {{200, 1}, {300, 2}, {300, 3}, {400, 4}, {500, 5}, {600, 6}};
  int in_last_bytes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.records << " records, seed " << c.seed);
    const TempDir temp("zevro-real-");
    ASSERT_FALSE(temp.path().empty());
    const fs::path cache = temp / "cache";
    dbcache::UsedCacheOptions options;
    options.records = c.records;
    options.seed = c.seed;
    std::string error;
    const auto summary = dbcache::WriteUsedCache(cache.string(), options, &error);
    ASSERT_TRUE(summary) << error;
    const std::string bytes = ReadFile(cache / "fat.db");

    // The live record whose URL comes last in the file, found by its text.
    const dbcache::LiveRecord* last = nullptr;
    size_t last_at = 0;
    for (const dbcache::LiveRecord& record : summary->live) {
      const size_t at = bytes.rfind(record.entry.url + '\0');
      if (at != std::string::npos && (last == nullptr || at > last_at)) {
        last = &record;
        last_at = at;
      }
    }
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(last->entry.local_name.has_value());
    if (bytes.size() - last_at <= BlockOverlap) ++in_last_bytes;

    StringFile file(bytes);
    Recorder recorder(cache);
    ASSERT_TRUE(ScanCacheIndex(file, 0, ScanState::kLocalName, recorder));
    EXPECT_NE(std::find(recorder.lines.begin(), recorder.lines.end(),
                        Line{last_at + 1, *last->entry.local_name}),
              recorder.lines.end());
    const bool reported = std::find(recorder.reported.begin(), recorder.reported.end(),
                                    last->entry.url) != recorder.reported.end();
    EXPECT_EQ(reported, !last->file_name.empty());

    // Every line as the position-by-position reference gives it.
    const ReferenceScanResult reference =
        ReferenceScan(bytes, [](const std::string&) { return false; });
    ASSERT_EQ(recorder.lines.size(), reference.lines.size());
    for (size_t i = 0; i < reference.lines.size(); ++i) {
      EXPECT_EQ(recorder.lines[i],
                (Line{reference.lines[i].position, reference.lines[i].local_name}));
    }
  }
  // The case the mend is for: most of these files end with a live URL.
  EXPECT_GE(in_last_bytes, 3);
}

}  // namespace
}  // namespace zevro
