// zevexport warc run as a user runs it: its records one gzip member each,
// the same file from the same cache, its date option and its failures.
// (Read back by a reader that no one here wrote: warc_read_test.cc.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/exporter/archive/archive_fixture.h"
#include "tests/exporter/zevexport_fixture.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/gzip_members.h"
#include "tests/support/program_dir.h"
#include "tests/support/temp_dir.h"
#include "tools/dbcache/used_cache.h"

namespace zevro::archive {
namespace {

namespace fs = std::filesystem;
using exporter::RunResult;
using exporter::RunZevexport;

// Each test gets its own temporary folder with a freshly written cache in it. The summary that
// comes back with the cache is what the tests derive their expected counts from, so no count is
// fixed here.
class WarcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEVRO_SKIP_WITHOUT_DB185();
    std::string error;
    auto summary = WriteLinkedCache(cache_, 300, 8, &error);
    // A fatal failure in SetUp keeps the test's body from running, so the tests may use summary_
    // without checking it again.
    ASSERT_TRUE(summary) << error;
    summary_ = std::move(*summary);
  }

  // A function that returns a value cannot use ASSERT, so a file that is not whole fails the test
  // but the members found so far still come back. Callers therefore compare sizes before they
  // index.
  std::vector<GzipMember> Members(const std::string& path) {
    bool whole = false;
    std::vector<GzipMember> members = ReadGzipMembers(ReadFile(path), &whole);
    EXPECT_TRUE(whole) << path;
    return members;
  }

  TempDir dir_;
  // Members are initialised in the order of declaration, so dir_ has to stay above cache_, whose
  // initial value reads its path.
  std::string cache_ = dir_.path() + "/cache";
  dbcache::UsedCacheSummary summary_;
};

TEST_F(WarcTest, OneGzipMemberPerRecordInTheCachesOrder) {
  const RunResult run = RunZevexport({"warc", cache_, dir_.path() + "/cache.warc.gz"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<GzipMember> members = Members(dir_.path() + "/cache.warc.gz");
  size_t files = 0;
  size_t posts = 0;
  for (const dbcache::LiveRecord& live : summary_.live) {
    // A live record without a cached file gets no WARC record, so it counts for neither total.
    if (live.file_name.empty()) continue;
    ++files;
    posts += !live.entry.post_digest.empty();
  }
  // Without at least one posted form the request check at the end would pass without having looked
  // at anything.
  ASSERT_GT(posts, 0u);
  // One warcinfo record, a response for each file and a request for each post: 10 files of which 2
  // answer a form make 1 + 10 + 2 = 13 members.
  ASSERT_EQ(members.size(), 1 + files + posts);
  EXPECT_TRUE(members[0].bytes.starts_with("WARC/1.1\r\nWARC-Type: warcinfo\r\n"));
  for (const GzipMember& member : members) {
    EXPECT_TRUE(member.bytes.starts_with("WARC/1.1\r\n"));
    // The blank line that closes a WARC record must lie inside its own member, so that a member
    // cut out alone is a complete record.
    EXPECT_TRUE(member.bytes.ends_with("\r\n\r\n"));
  }
  // A request comes just before the response it belongs to.
  for (size_t i = 1; i < members.size(); ++i) {
    if (members[i].bytes.find("WARC-Type: request\r\n") == std::string::npos) continue;
    ASSERT_LT(i + 1, members.size());
    EXPECT_NE(members[i + 1].bytes.find("WARC-Type: response\r\n"), std::string::npos);
  }
}

TEST_F(WarcTest, TheSameCacheGivesTheSameFileBarTheDateOfTheRun) {
  // The same name in four folders: the name is in the warcinfo record.
  for (const char* folder : {"/a", "/b", "/c", "/nu"}) fs::create_directories(dir_.path() + folder);
  const std::string a = dir_.path() + "/a/cache.warc.gz";
  const std::string b = dir_.path() + "/b/cache.warc.gz";
  const std::string c = dir_.path() + "/c/cache.warc.gz";
  const std::string now = dir_.path() + "/nu/cache.warc.gz";
  ASSERT_EQ(RunZevexport({"warc", cache_, a, "--date", "1998-01-01T00:00:00Z"}).status, 0);
  // The option stands before the paths here and after them in the run above; both orders must be
  // read alike.
  ASSERT_EQ(RunZevexport({"warc", "--date", "1998-01-01T00:00:00Z", cache_, b}).status, 0);
  ASSERT_EQ(RunZevexport({"warc", cache_, c, "--date", "1999-06-30T12:00:00Z"}).status, 0);
  ASSERT_EQ(RunZevexport({"warc", cache_, now}).status, 0);
  // Whole files are compared, compressed bytes included. EXPECT_TRUE keeps a failure from printing
  // two binary files, which EXPECT_EQ would do.
  EXPECT_TRUE(ReadFile(a) == ReadFile(b));
  const std::vector<GzipMember> first = Members(a);
  const std::vector<GzipMember> other = Members(c);
  const std::vector<GzipMember> current = Members(now);
  ASSERT_EQ(first.size(), other.size());
  ASSERT_EQ(first.size(), current.size());
  EXPECT_NE(first[0].bytes.find("WARC-Date: 1998-01-01T00:00:00Z\r\n"), std::string::npos);
  EXPECT_NE(other[0].bytes.find("WARC-Date: 1999-06-30T12:00:00Z\r\n"), std::string::npos);
  // Without --date the warcinfo record takes the clock's date, which cannot fall in the 1990s as
  // the two given dates do.
  EXPECT_EQ(current[0].bytes.find("WARC-Date: 199"), std::string::npos);
  // Member 0 is the warcinfo record and carries the date of the run. The rest must depend on the
  // cache alone, whatever the option or the clock says.
  for (size_t i = 1; i < first.size(); ++i) {
    EXPECT_TRUE(first[i].bytes == other[i].bytes) << i;
    EXPECT_TRUE(first[i].bytes == current[i].bytes) << i;
  }
  // The warcinfo records differ in their date alone.
  auto without_date = [](std::string bytes) {
    // Cuts from the label up to, but not including, the line's end. A record without the field
    // would make erase throw, since the position would be npos.
    const size_t at = bytes.find("WARC-Date: ");
    return bytes.erase(at, bytes.find("\r\n", at) - at);
  };
  EXPECT_EQ(without_date(first[0].bytes), without_date(other[0].bytes));
}

// Three kinds of failure keep their own exit status: 64 for a wrong command line, 1 for a cache
// that is not there, 2 for an output that cannot be written.
TEST(WarcUsageTest, WrongDatesAndOutputs) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir dir;
  // A date without a time, a day that February does not have, a word, and an empty argument.
  for (const char* date : {"1998-01-01", "1998-02-30T00:00:00Z", "gisteren", ""}) {
    const RunResult run =
        RunZevexport({"warc", dir.path(), dir.path() + "/x.warc.gz", "--date", date});
    EXPECT_EQ(run.status, 64) << date;
    EXPECT_NE(run.err, "") << date;
  }
  const RunResult none = RunZevexport({"warc", dir.path() + "/geen", dir.path() + "/x.warc.gz"});
  EXPECT_EQ(none.status, 1);
  // The runs with wrong dates named this same output, so this also shows that they left no file
  // behind.
  EXPECT_FALSE(fs::exists(dir.path() + "/x.warc.gz"));

  dbcache::UsedCacheOptions options;
  options.records = 20;
  std::string error;
  // The cache must be a good one here, or the runs below could fail before they reach their
  // output.
  ASSERT_TRUE(dbcache::WriteUsedCache(dir.path() + "/cache", options, &error)) << error;
  // A file in a folder that does not exist, a path that ends in a slash, and an existing folder.
  // The message must repeat each path just as it was given.
  for (const std::string& out : {dir.path() + "/geen/x.warc.gz", dir.path() + "/", dir.path()}) {
    const RunResult run = RunZevexport({"warc", dir.path() + "/cache", out});
    EXPECT_EQ(run.status, 2) << out;
    EXPECT_EQ(run.err, "zevexport: file error: " + out + " cannot be written\n");
  }
}

}  // namespace
}  // namespace zevro::archive
