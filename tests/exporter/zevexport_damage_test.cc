// zevexport on missing and damaged cache indexes, and on wrong command lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/exporter/zevexport_fixture.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/program_dir.h"
#include "tests/support/temp_dir.h"
#include "tools/dbcache/used_cache.h"

namespace zevro::exporter {
namespace {

namespace fs = std::filesystem;

TEST(ZevexportDamageTest, NoCacheIndex) {
  TempDir dir;
  fs::create_directories(dir.path() + "/dir/fat.db");  // a directory of that name
  for (const std::string& cache : {dir.path() + "/none", dir.path(), dir.path() + "/dir"}) {
    SCOPED_TRACE(cache);
    const RunResult run = RunZevexport({"list", cache});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zevexport: No cache found! " + cache +
                           "/fat.db does not exist or cannot be read.\n");
  }
}

class DamagedIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEVRO_SKIP_WITHOUT_DB185();
    dbcache::UsedCacheOptions options;
    options.records = 1500;
    options.cached_files = false;
    std::string error;
    ASSERT_TRUE(dbcache::WriteUsedCache(dir_.path() + "/good", options, &error)) << error;
    good_ = ReadFile(dir_.path() + "/good/fat.db");
    const RunResult run = RunZevexport({"list", dir_.path() + "/good"});
    ASSERT_EQ(run.status, 0);
    good_rows_ = Lines(run.out);
  }

  // Lists a cache whose fat.db holds `bytes`.
  RunResult ListBytes(const std::string& bytes) {
    const std::string cache = dir_.path() + "/bad";
    fs::create_directories(cache);
    std::ofstream(cache + "/fat.db", std::ios::binary | std::ios::trunc) << bytes;
    return RunZevexport({"list", cache});
  }

  TempDir dir_;
  std::string good_;
  std::vector<std::string> good_rows_;
};

TEST_F(DamagedIndexTest, EachDamageGivesWhatCanBeReadAndALine) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;  // found in every line of standard error
    bool rows;            // some records are still listed
  };
  std::string loop = good_;
  // The bucket page of bucket 0 links to itself: address 0 names it.
  loop[4096] = 2;
  loop[4097] = 0;
  loop[4098] = 0;
  loop[4099] = 0;
  loop[4100] = 0;
  loop[4101] = 0;
  std::string magic = good_;
  magic[0] = 'X';
  std::string sizes = good_;
  sizes[12] = 0x7F;  // bucket size 0x7F00.. and log2 12: read with 4096
  const Case cases[] = {
      {"truncated", good_.substr(0, good_.size() / 2), "lies past the end", true},
      {"cut inside a page", good_.substr(0, good_.size() / 2 + 700), "", true},
      {"loop", loop, "was read already", true},
      {"not a hash file", magic, "not a hash file of the DB 1.85 library", false},
      {"header with a wrong size", sizes, "bucket size", true},
      {"shorter than the header", good_.substr(0, 100), "shorter than the header", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = ListBytes(c.bytes);
    EXPECT_EQ(run.status, 2);
    const std::vector<std::string> errors = Lines(run.err);
    ASSERT_FALSE(errors.empty());
    bool named = false;
    for (const std::string& line : errors) {
      EXPECT_TRUE(line.starts_with("zevexport: " + dir_.path() + "/bad/fat.db: ")) << line;
      named |= line.find(c.message) != std::string::npos;
    }
    EXPECT_TRUE(named) << run.err;
    // The header row, then only records of the good file.
    const std::vector<std::string> rows = Lines(run.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], good_rows_[0]);
    EXPECT_EQ(rows.size() > 1, c.rows);
    const std::set<std::string> good(good_rows_.begin(), good_rows_.end());
    for (const std::string& row : rows) EXPECT_EQ(good.count(row), 1u) << row;
  }
}

TEST(ZevexportUsageTest, WrongCommandLines) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"list"},
      {"list", "/tmp", "--format", "xml"},
      {"list", "/tmp", "--colour"},
      {"list", "/tmp", "/var"},
      {"nosuch", "/tmp"},
      {"mirror"},
      {"mirror", "/tmp"},
      {"mirror", "/tmp", "/var", "/usr"},
      {"warc", "/tmp"},
      {"warc", "/tmp", "/tmp/x.warc.gz", "--date"},
      {"warc", "/tmp", "/tmp/x.warc.gz", "--stale"},
      {"search"},
      {"search", "/tmp"},
      {"search", "/tmp", "woord", "--format", "xml"},
      {"search", "/tmp", "--", "..."},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.empty() ? "" : args.back());
    const RunResult run = RunZevexport(args);
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
}

TEST(ZevexportUsageTest, HelpExplainsEverything) {
  const RunResult top = RunZevexport({"--help"});
  EXPECT_EQ(top.status, 0);
  EXPECT_NE(top.out.find("list"), std::string::npos);
  const RunResult list = RunZevexport({"list", "--help"});
  EXPECT_EQ(list.status, 0);
  for (const char* name : kColumnNames) EXPECT_NE(list.out.find(name), std::string::npos) << name;
  for (const char* word : {"--stale", "--format", "RFC 4180", "UTF-8", "Afsluitstatus"}) {
    EXPECT_NE(list.out.find(word), std::string::npos) << word;
  }
  EXPECT_NE(top.out.find("mirror"), std::string::npos);
  EXPECT_NE(top.out.find("warc"), std::string::npos);
  const RunResult mirror = RunZevexport({"mirror", "--help"});
  EXPECT_EQ(mirror.status, 0);
  for (const char* word : {"OUT_DIR/site/HOST/PAD", "index.html", "BASE", "%XX", "~2",
                           "hoofdletters", "zonder netwerk", "link", "Afsluitstatus"}) {
    EXPECT_NE(mirror.out.find(word), std::string::npos) << word;
  }
  EXPECT_NE(top.out.find("search"), std::string::npos);
  const RunResult search = RunZevexport({"search", "--help"});
  EXPECT_EQ(search.status, 0);
  for (const char* word : {"WORD", "--format", "text", "csv", "json", "Café", "ALT", "Windows-1252",
                           "snippet", "Afsluitstatus", "3 niets gevonden"}) {
    EXPECT_NE(search.out.find(word), std::string::npos) << word;
  }
  const RunResult warc = RunZevexport({"warc", "--help"});
  EXPECT_EQ(warc.status, 0);
  for (const char* word :
       {"WARC 1.1", "warcinfo", "response", "request", "WARC-Target-URI", "WARC-Date", "SHA-1",
        "base32", "gzip", "--date", "WARC-Record-ID", "Afsluitstatus"}) {
    EXPECT_NE(warc.out.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace zevro::exporter
