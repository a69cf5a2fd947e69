// zevexport on missing and damaged cache indexes, and on wrong command lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/exporter/zevexport_fixture.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/program_dir.h"
#include "tests/support/temp_dir.h"
#include "tools/dbcache/used_cache.h"

namespace zevro::exporter {
namespace {

namespace fs = std::filesystem;

// Three ways to have no index: the directory does not exist, it has no fat.db, or its fat.db is
// itself a directory. All give the same message and status 1, with nothing on standard output.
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

// The files below `dir`, by their paths from there.
std::set<std::string> FilesBelow(const std::string& dir) {
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    // Directories are left out, and paths are taken relative to `dir` so that two trees in
    // different places can be compared.
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), dir).string());
  }
  return files;
}

// The real-library sample with a header that claims too few buckets (it
// holds 5): every live record is listed live and none as stale, with one
// line and status 2, and the mirror copies every cached file.
TEST(ZevexportDamageTest, HeaderThatClaimsTooFewBuckets) {
  const std::string sample = ZEVRO_DB_SAMPLE_DIR;
  // The undamaged sample sets the measure for both commands: the rows it lists and the files it
  // mirrors are what the damaged copies must still give.
  const RunResult intact = RunZevexport({"list", sample, "--stale"});
  ASSERT_EQ(intact.status, 0) << intact.err;
  const std::vector<std::string> intact_rows = Lines(intact.out);
  ASSERT_EQ(intact_rows.size(), 1 + 56u);  // the header row and 56 live records
  TempDir out;
  ASSERT_EQ(RunZevexport({"mirror", sample, out.path() + "/intact"}).status, 0);
  const std::set<std::string> intact_copies = FilesBelow(out.path() + "/intact/site");
  for (const int32_t claim : {0, -1}) {
    SCOPED_TRACE(claim);
    TempDir dir;
    const std::string cache = dir.path() + "/cache";
    // The header is changed in a fresh copy for each claim, so the sample itself stays as it is.
    fs::copy(sample, cache);
    std::string bytes = ReadFile(cache + "/fat.db");
    for (size_t i = 0; i < 4; ++i) {  // the highest bucket, big-endian at offset 40
      // The shift runs 24, 16, 8, 0, putting the highest byte first. A claim of -1 becomes four
      // bytes 0xFF and 0 becomes four zero bytes.
      bytes[40 + i] = static_cast<char>(static_cast<uint32_t>(claim) >> (24 - 8 * i));
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // zevexport is started.
    std::ofstream(cache + "/fat.db", std::ios::binary | std::ios::trunc) << bytes;
    const std::string line = "zevexport: " + cache + "/fat.db: header: highest bucket " +
                             std::to_string(claim) +
                             " is too low for the pages of the file; read as 5 buckets\n";
    // With --stale or without, the rows have to equal those of the intact sample, which were
    // listed with --stale. A live record wrongly taken for stale would thus show up in at least
    // one of the two runs.
    for (const bool stale : {false, true}) {
      std::vector<std::string> args = {"list", cache};
      if (stale) args.push_back("--stale");
      const RunResult run = RunZevexport(args);
      EXPECT_EQ(run.status, 2);
      const std::vector<std::string> rows = Lines(run.out);
      EXPECT_EQ(rows.size(), intact_rows.size());
      // Compared as a plain truth value, so a failure prints this message instead of both lists of
      // rows.
      EXPECT_TRUE(rows == intact_rows) << "the rows differ from those of the intact header";
      // The whole of standard error is compared, so the header is reported once and nothing else
      // is.
      EXPECT_EQ(run.err, line);
    }
    const RunResult mirror = RunZevexport({"mirror", cache, dir.path() + "/spiegel"});
    EXPECT_EQ(mirror.status, 2);
    EXPECT_EQ(FilesBelow(dir.path() + "/spiegel/site"), intact_copies);
  }
}

// Builds a good index once per test and keeps its bytes and its listed rows. A test then damages a
// copy of the bytes, lists it through ListBytes and holds the result against the good rows.
class DamagedIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEVRO_SKIP_WITHOUT_DB185();
    dbcache::UsedCacheOptions options;
    options.records = 1500;
    // Only fat.db matters to these tests, so the cache is written without its files.
    options.cached_files = false;
    std::string error;
    ASSERT_TRUE(dbcache::WriteUsedCache(dir_.path() + "/good", options, &error)) << error;
    good_ = ReadFile(dir_.path() + "/good/fat.db");
    const RunResult run = RunZevexport({"list", dir_.path() + "/good"});
    // The index must list without complaint before any damage, or the rows kept below would be no
    // measure.
    ASSERT_EQ(run.status, 0);
    good_rows_ = Lines(run.out);
  }

  // Lists a cache whose fat.db holds `bytes`.
  RunResult ListBytes(const std::string& bytes) {
    const std::string cache = dir_.path() + "/bad";
    fs::create_directories(cache);
    // The same path serves every case, so the old content has to be cut off: a file of 100 bytes
    // follows a full-sized one.
    std::ofstream(cache + "/fat.db", std::ios::binary | std::ios::trunc) << bytes;
    return RunZevexport({"list", cache});
  }

  TempDir dir_;
  std::string good_;
  // Element 0 is the header row, the rest are records.
  std::vector<std::string> good_rows_;
};

TEST_F(DamagedIndexTest, EachDamageGivesWhatCanBeReadAndALine) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;  // found in every line of standard error
    bool rows;            // some records are still listed
  };
  // Only the first bytes of the page at offset 4096 change. The reader must notice that it has
  // been on this page before, or it would follow the link without end.
  std::string loop = good_;
  // The bucket page of bucket 0 links to itself: address 0 names it.
  loop[4096] = 2;
  loop[4097] = 0;
  loop[4098] = 0;
  loop[4099] = 0;
  loop[4100] = 0;
  loop[4101] = 0;
  // Without its first byte the file is not recognised at all, so no record is listed although all
  // the others are intact.
  std::string magic = good_;
  magic[0] = 'X';
  std::string sizes = good_;
  sizes[12] = 0x7F;  // bucket size 0x7F00.. and log2 12: read with 4096
  // Two kinds of damage leave nothing to read, the wrong magic and the missing header. In the
  // other cases the exit status is the same 2, but records are still listed.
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
    // One line that names the damage is enough, since a single damage may lead to several lines.
    // Each line must still begin with the program's name and the path of the file.
    bool named = false;
    for (const std::string& line : errors) {
      EXPECT_TRUE(line.starts_with("zevexport: " + dir_.path() + "/bad/fat.db: ")) << line;
      // An empty message is found in any line, so the cut inside a page asks only that something
      // is reported.
      named |= line.find(c.message) != std::string::npos;
    }
    EXPECT_TRUE(named) << run.err;
    // The header row, then only records of the good file.
    const std::vector<std::string> rows = Lines(run.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], good_rows_[0]);
    // The header row is there even when nothing can be read, so records begin with a second row.
    EXPECT_EQ(rows.size() > 1, c.rows);
    // Damage may lose records but must not invent or alter any. The set holds the header row as
    // well, so that row passes the same check.
    const std::set<std::string> good(good_rows_.begin(), good_rows_.end());
    for (const std::string& row : rows) EXPECT_EQ(good.count(row), 1u) << row;
  }
}

// Covers missing and surplus arguments, unknown commands, options and formats, an option without
// its value, an option given to the wrong command, and a search text without a letter or digit.
// Status 64 sets these apart from the 1 of a missing index and the 2 of a damaged one.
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
    // The last argument names the case; an empty list has none, and back() may not be called on
    // it.
    SCOPED_TRACE(args.empty() ? "" : args.back());
    const RunResult run = RunZevexport(args);
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
}

// A help's text with every run of spaces and line ends as one space, so that
// a phrase is found wherever the help's lines were broken.
std::string Unwrapped(const std::string& text) {
  std::string flat;
  for (const char c : text) {
    const bool space = c == ' ' || c == '\n';
    if (!space) {
      // Leading blanks are dropped and a closing run leaves one space, so "Exit\n  status" becomes
      // "Exit status".
      flat += c;
    } else if (!flat.empty() && flat.back() != ' ') {
      flat += ' ';
    }
  }
  return flat;
}

TEST(ZevexportUsageTest, HelpExplainsEverything) {
  const RunResult top = RunZevexport({"--help"});
  EXPECT_EQ(top.status, 0);
  for (const char* word : {"list", "mirror", "warc", "--version", "Exit status"}) {
    EXPECT_NE(Unwrapped(top.out).find(word), std::string::npos) << word;
  }
  const RunResult list = RunZevexport({"list", "--help"});
  EXPECT_EQ(list.status, 0);
  // Column names contain no spaces, so line breaks between words cannot split them and the raw
  // text will do. The list is the shared kColumnNames, so a column added there must also be
  // explained in the help.
  for (const char* name : kColumnNames) EXPECT_NE(list.out.find(name), std::string::npos) << name;
  for (const char* word : {"--stale", "--format", "RFC 4180", "UTF-8", "Exit status"}) {
    EXPECT_NE(Unwrapped(list.out).find(word), std::string::npos) << word;
  }
  const RunResult mirror = RunZevexport({"mirror", "--help"});
  EXPECT_EQ(mirror.status, 0);
  for (const char* word :
       {"OUT_DIR/site/HOST/PATH", "index.html", "BASE", "%XX", "~2", "differ only in case",
        "without a network", "link", "--quiet", "summary", "Exit status"}) {
    EXPECT_NE(Unwrapped(mirror.out).find(word), std::string::npos) << word;
  }
  EXPECT_NE(top.out.find("search"), std::string::npos);
  const RunResult search = RunZevexport({"search", "--help"});
  EXPECT_EQ(search.status, 0);
  // These are sought in the raw text, unlike the phrases of the other commands: "Exit status" and
  // "3 nothing was found" must each stand on one line with single spaces.
  for (const char* word : {"WORD", "--format", "text", "csv", "json", "Café", "ALT", "Windows-1252",
                           "snippet", "Exit status", "3 nothing was found"}) {
    EXPECT_NE(search.out.find(word), std::string::npos) << word;
  }
  const RunResult warc = RunZevexport({"warc", "--help"});
  EXPECT_EQ(warc.status, 0);
  for (const char* word :
       {"WARC 1.1", "warcinfo", "response", "request", "WARC-Target-URI", "WARC-Date", "SHA-1",
        "base32", "gzip", "--date", "WARC-Record-ID", "--quiet", "summary", "Exit status"}) {
    EXPECT_NE(Unwrapped(warc.out).find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace zevro::exporter
