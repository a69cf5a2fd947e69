// zevexport list on used caches the real library wrote, compared with what
// the library returns and what was stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/ansi.h"
#include "tests/exporter/zevexport_fixture.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/program_dir.h"
#include "tests/support/temp_dir.h"
#include "tools/dbcache/cache_entry.h"
#include "tools/dbcache/used_cache.h"

namespace zevro::exporter {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// Checks the list command of zevexport against two sources: the pairs the database library reads
// from the same index, and the summary the cache writer returns. Text(), Date() and ExpectedRow()
// build the row a stored record should give, and ListJson() fetches the rows the program prints,
// which then serve as the measure for CSV, TSV and --stale. A row's page and offset are not in the
// summary, so WithoutPlace() takes them out and the bytes in index_ prove them. The fixture writes
// its cache anew for each test, and the test for repeated stale rows uses larger caches of its
// own.
ordered_json Text(const std::optional<std::string>& text) {
  return text ? ordered_json(AnsiToUtf8(*text)) : ordered_json(nullptr);
}

// A stored 0 stands for no date and gives null. ExpectedRow() puts the stored number beside each
// date, so the 0 itself still shows in the row.
ordered_json Date(int32_t seconds) {
  return seconds == 0 ? ordered_json(nullptr) : ordered_json(UtcText(seconds));
}

// The row zevexport should write for a live record of the writer (all but
// page and offset, which are checked against the file's bytes).
ordered_json ExpectedRow(const dbcache::LiveRecord& live) {
  const dbcache::CacheEntry& e = live.entry;
  // ordered_json keeps its members as a sequence and compares them as one, so the fields must be
  // added in the order of the program's columns.
  ordered_json row;
  row["url"] = AnsiToUtf8(e.url);
  row["local_name"] = Text(e.local_name);
  row["file_exists"] = !live.file_name.empty();
  row["content_type"] = Text(e.content_type);
  row["content_encoding"] = Text(e.content_encoding);
  row["charset"] = Text(e.charset);
  row["method"] = e.method;
  // Told by the digest and not by the method, which is compared as a field of its own.
  row["post"] = !e.post_digest.empty();
  row["content_length"] = e.content_length;
  row["last_modified"] = Date(e.last_modified);
  row["last_modified_stored"] = e.last_modified;
  row["last_accessed"] = Date(e.last_accessed);
  row["last_accessed_stored"] = e.last_accessed;
  row["expires"] = Date(e.expires);
  row["expires_stored"] = e.expires;
  // The writer's cached files are as long as the record says.
  row["file_size"] =
      live.file_name.empty() ? ordered_json(nullptr) : ordered_json(e.content_length);
  row["status"] = "live";
  return row;
}

// Works on a copy, so the caller can still read page and offset from its own row afterwards.
ordered_json WithoutPlace(ordered_json row) {
  row.erase("page");
  row.erase("offset");
  return row;
}

class ZevexportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEVRO_SKIP_WITHOUT_DB185();
    dbcache::UsedCacheOptions options;
    options.records = 2000;
    options.seed = 21;
    std::string error;
    auto summary = dbcache::WriteUsedCache(dir_.path(), options, &error);
    ASSERT_TRUE(summary) << error;
    // Kept in the fixture because the tests hold pointers to its records.
    summary_ = std::move(*summary);
    // Read into memory before the program runs, so that an offset in a row can be used directly as
    // a position in this string.
    index_ = ReadFile(dir_.path() + "/fat.db");
  }

  // Runs the list command with the extra arguments last and parses one row from each line. The
  // checks are not fatal ones, as those cannot be used in a function that returns a value.
  std::vector<ordered_json> ListJson(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"list", dir_.path(), "--format", "json"};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult run = RunZevexport(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return ParseJsonLines(run.out);
  }

  TempDir dir_;
  dbcache::UsedCacheSummary summary_;
  std::string index_;
};

TEST_F(ZevexportTest, ListsEveryLiveRecordAsTheLibraryHasIt) {
  const std::vector<ordered_json> rows = ListJson();

  // The same set of records as the library returns for every key.
  std::set<std::string> library_urls;
  for (const auto& [key, data] : dbcache::LibraryPairs(dir_.path() + "/fat.db")) {
    // Keys with this prefix are not compared, as they stand for no listed address.
    if (key.starts_with("INT_")) continue;
    // The address length is in bytes 4 and 5 of the key, low byte first, and counts one byte more
    // than the address, which starts at byte 8. An address of 300 characters has length 301,
    // stored as 0x2D and 0x01: 45 + 256 = 301, and 300 characters are taken. The casts keep bytes
    // from 0x80 up from turning negative.
    const uint32_t url_length = uint32_t{static_cast<unsigned char>(key[4])} |
                                uint32_t{static_cast<unsigned char>(key[5])} << 8;
    library_urls.insert(AnsiToUtf8(key.substr(8, url_length - 1)));
  }
  std::set<std::string> listed_urls;
  for (const ordered_json& row : rows) listed_urls.insert(row["url"].get<std::string>());
  EXPECT_EQ(listed_urls, library_urls);
  // The sets above would hide an address listed twice; the number of rows does not.
  ASSERT_EQ(rows.size(), summary_.live.size());

  // Field for field as stored, and found where the key is.
  std::map<std::string, const dbcache::LiveRecord*> stored;
  for (const dbcache::LiveRecord& live : summary_.live) stored[AnsiToUtf8(live.entry.url)] = &live;
  // The two counters prove that the cache held such records at all; without them the test could
  // pass with neither case tried.
  size_t lower_case_files = 0;
  size_t high_bytes = 0;
  for (const ordered_json& row : rows) {
    // Fatal, because the loop below takes one column name for each field and must not run past the
    // array.
    ASSERT_EQ(row.size(), std::size(kColumnNames));
    size_t i = 0;
    for (const auto& [name, value] : row.items()) EXPECT_EQ(name, kColumnNames[i++]);
    // at() throws for an address that was never stored, which fails the test rather than comparing
    // with an empty record.
    const dbcache::LiveRecord& live = *stored.at(row["url"].get<std::string>());
    EXPECT_EQ(WithoutPlace(row), ExpectedRow(live)) << row.dump();
    const uint64_t offset = row["offset"].get<uint64_t>();
    EXPECT_EQ(row["page"].get<uint64_t>(), offset / 4096);
    const std::string key = dbcache::EncodeKey(live.entry);
    // The key is compared only as far as its page goes. Offset 9000 lies on page 2, 808 bytes in,
    // so at most 4096 - 808 = 3288 bytes are compared.
    const size_t on_page = std::min<size_t>(key.size(), 4096 - offset % 4096);
    EXPECT_EQ(index_.substr(offset, on_page), key.substr(0, on_page));
    if (!live.file_name.empty() && live.file_name != *live.entry.local_name) ++lower_case_files;
    // In Windows-1252, 0x80 is the euro sign and 0xE9 is é. They must come out as the UTF-8
    // sequences E2 82 AC and C3 A9 that are looked for below.
    if (live.entry.url.find_first_of("\x80\xE9") != std::string::npos) ++high_bytes;
  }
  // Cached files are found without regard to case, and Windows-1252 bytes
  // come out as UTF-8.
  EXPECT_GT(lower_case_files, 0u);
  EXPECT_GT(high_bytes, 0u);
  EXPECT_TRUE(listed_urls.end() !=
              std::find_if(listed_urls.begin(), listed_urls.end(), [](const std::string& url) {
                return url.find("caf\xC3\xA9") != std::string::npos ||
                       url.find("\xE2\x82\xAC") != std::string::npos;
              }));
}

TEST_F(ZevexportTest, CsvAndTsvHoldTheSameValues) {
  const std::vector<ordered_json> rows = ListJson();
  std::vector<std::vector<std::string>> expected;
  // Both formats start with a heading row of column names, unlike the text output of the search
  // command.
  expected.emplace_back(std::begin(kColumnNames), std::end(kColumnNames));
  for (const ordered_json& row : rows) {
    std::vector<std::string> fields;
    for (const auto& [name, value] : row.items()) fields.push_back(AsField(value));
    expected.push_back(fields);
  }

  // Without --format the listing is CSV.
  const RunResult csv = RunZevexport({"list", dir_.path()});
  ASSERT_EQ(csv.status, 0) << csv.err;
  bool well_formed = false;
  EXPECT_EQ(ParseCsv(csv.out, &well_formed), expected);
  EXPECT_TRUE(well_formed);
  EXPECT_TRUE(csv.out.starts_with("url,local_name,file_exists,content_type,"));

  // Here the option stands before the folder, so both orders of arguments are tried.
  const RunResult tsv = RunZevexport({"list", "--format", "tsv", dir_.path()});
  ASSERT_EQ(tsv.status, 0) << tsv.err;
  EXPECT_EQ(ParseTsv(tsv.out), expected);
}

TEST_F(ZevexportTest, StaleRecordsComeAfterTheLiveOnes) {
  const std::vector<ordered_json> live = ListJson();
  const std::vector<ordered_json> all = ListJson({"--stale"});
  // Fatal, as the next line takes live.size() rows from the front of all; it also makes sure there
  // is a stale row to check.
  ASSERT_GT(all.size(), live.size());
  EXPECT_EQ(std::vector<ordered_json>(all.begin(), all.begin() + std::ssize(live)), live);
  std::set<std::string> gone_urls;
  for (const dbcache::CacheEntry& e : summary_.gone) gone_urls.insert(AnsiToUtf8(e.url));
  std::set<ordered_json> live_rows(live.begin(), live.end());
  for (size_t i = live.size(); i < all.size(); ++i) {
    ordered_json row = all[i];
    EXPECT_EQ(row["status"], "stale");
    EXPECT_EQ(gone_urls.count(row["url"].get<std::string>()), 1u) << row.dump();
    // Without this the status alone would make every stale row differ from the live ones, and the
    // next check could not fail.
    row["status"] = "live";
    EXPECT_EQ(live_rows.count(row), 0u) << "a stale copy of a live record: " << row.dump();
  }
}

// The lower-case name no longer exists after the rename, so the program has to find the index
// without regard to case.
TEST_F(ZevexportTest, CacheIndexNameInCapitals) {
  fs::rename(dir_.path() + "/fat.db", dir_.path() + "/FAT.DB");
  const std::vector<ordered_json> rows = ListJson();
  EXPECT_EQ(rows.size(), summary_.live.size());
}

TEST_F(ZevexportTest, ProgressOnlyOnATerminalAndForALargeIndex) {
  TempDir large;
  dbcache::UsedCacheOptions options;
  options.records = 14000;
  options.cached_files = false;
  std::string error;
  ASSERT_TRUE(dbcache::WriteUsedCache(large.path(), options, &error)) << error;
  ASSERT_GE(fs::file_size(large.path() + "/fat.db"), 4u << 20);

  const RunResult watched = RunZevexportOnTerminal({"list", large.path()});
  EXPECT_EQ(watched.status, 0);
  EXPECT_NE(watched.err.find("zevexport: 100% of the pages read"), std::string::npos);
  // The line is wiped at the end.
  EXPECT_TRUE(watched.err.ends_with("\r")) << watched.err;
  const RunResult piped = RunZevexport({"list", large.path()});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
  // Showing progress must not change what goes to standard output.
  EXPECT_EQ(watched.out, piped.out);

  // A small index shows none, terminal or not.
  const RunResult small = RunZevexportOnTerminal({"list", dir_.path()});
  EXPECT_EQ(small.status, 0);
  // Only the percent sign is looked for, so other messages on a terminal would not fail this.
  EXPECT_EQ(small.err.find('%'), std::string::npos) << small.err;
}

TEST_F(ZevexportTest, OutputThatCannotBeWritten) {
  const RunResult run = RunZevexport({"list", dir_.path()}, "/dev/full");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "zevexport: file error: standard output\n");
}

// Used caches of many records, with churn (deleted, re-fetched and
// revisited records) and POST records: no stale row repeats a live row or
// another stale row in the columns a user reads (all but the last three:
// status and place).
TEST(ZevexportStaleTest, NoStaleRowRepeatsARow) {
  ZEVRO_SKIP_WITHOUT_DB185();
  // The cutting of rows below counts on status being the third column from the end, followed by
  // page and offset.
  ASSERT_EQ(std::string_view(kColumnNames[std::size(kColumnNames) - 3]), "status");
  for (const uint64_t records : {20000u, 100000u}) {
    SCOPED_TRACE(records);
    TempDir dir;
    dbcache::UsedCacheOptions options;
    options.records = records;
    options.deleted = records / 10;
    options.refetched = records / 20;
    options.revisited = records / 10;
    options.post = records / 20;
    options.cached_files = false;
    std::string error;
    ASSERT_TRUE(dbcache::WriteUsedCache(dir.path(), options, &error)) << error;
    // TSV: a tab only ever separates fields.
    const RunResult run = RunZevexport({"list", dir.path(), "--stale", "--format", "tsv"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::unordered_set<std::string> live;
    std::unordered_set<std::string> stale;
    const std::vector<std::string> rows = Lines(run.out);
    // Starts at 1 to pass over the heading row.
    for (size_t i = 1; i < rows.size(); ++i) {
      const std::string& row = rows[i];
      // Three steps back over the tabs find the one before the status. In "u", "live", "2", "9000"
      // joined by tabs they stand at 1, 6 and 8, so offset_at is 8, status_at is 1 and shown is
      // "u".
      const size_t offset_at = row.rfind('\t');
      const size_t status_at = row.rfind('\t', row.rfind('\t', offset_at - 1) - 1);
      ASSERT_NE(status_at, std::string::npos) << row;
      const std::string shown = row.substr(0, status_at);
      if (row.compare(status_at + 1, 5, "live\t") == 0) {
        live.insert(shown);
      } else {
        // This relies on the live rows coming first: the set of live rows is then complete when
        // the first stale row is looked up.
        EXPECT_EQ(live.count(shown), 0u) << "a copy of a live row: " << row;
        EXPECT_TRUE(stale.insert(shown).second) << "a stale row twice: " << row;
      }
    }
    // Deleted records go and re-fetched ones come back: 20,000 - 2,000 + 1,000 = 19,000, and
    // 95,000 for the larger cache. As the set holds distinct rows, this also shows that no two
    // live rows look alike to the user.
    EXPECT_EQ(live.size(), records - records / 10 + records / 20);
    // At least 101 and 501 distinct stale rows, so that the checks above had something to work on.
    EXPECT_GT(stale.size(), records / 200);
  }
}

}  // namespace
}  // namespace zevro::exporter
