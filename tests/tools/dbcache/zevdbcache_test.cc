// The program zevdbcache, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>

#include "tests/support/dbcache_fixture.h"
#include "tests/support/files.h"
#include "tests/support/program_dir.h"
#include "tests/support/temp_dir.h"

namespace zevro::dbcache {
namespace {

namespace fs = std::filesystem;

// Runs the built program through the shell and keeps its exit status and output, which the tests
// compare with the cache files it leaves on disk. The tests check that equal options give equal
// bytes, that the committed sample still matches the tool, and that bad command lines are refused.
// A status of -1 stands for a pipe that could not be opened or a command that did not exit
// normally, so it never passes for a real exit code.
struct Result {
  int status = -1;
  std::string out;
};

Result RunZevdbcache(const std::string& args) {
  // The shell splits args, so callers put quotes around directory paths. Standard error joins
  // standard output, so messages on either stream can be found in out.
  const std::string command = std::string(ZEVDBCACHE_PATH) + " " + args + " 2>&1";
  Result result;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  // Read to the end before pclose: closing the pipe earlier could stop the program with SIGPIPE
  // while it still writes.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    result.out.append(buffer, n);
  }
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(ZevdbcacheTest, WritesTheSameCacheTwice) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir dir;
  const std::string args = "--records 300 --seed 5 --post 20 --big 4 --deleted 40 --refetched 10";
  const Result first = RunZevdbcache("'" + dir.path() + "/a' " + args);
  const Result second = RunZevdbcache("'" + dir.path() + "/b' " + args);
  ASSERT_EQ(first.status, 0) << first.out;
  ASSERT_EQ(second.status, 0) << second.out;
  // 300 records less 40 deleted plus 10 refetched gives 270 live ones.
  EXPECT_NE(first.out.find("270 live records ("), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("4 bigger than a page"), std::string::npos) << first.out;
  EXPECT_EQ(ReadFile(dir.path() + "/a/fat.db"), ReadFile(dir.path() + "/b/fat.db"));
  // Two empty strings would also compare equal, so the index must hold something.
  EXPECT_FALSE(ReadFile(dir.path() + "/a/fat.db").empty());
}

// The committed real-library sample is exactly what the tool writes; after a
// change to the tool, regenerate it with the command in docs/internals.md.
TEST(ZevdbcacheTest, CommittedSampleMatchesAFreshOne) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir dir;
  const Result result =
      RunZevdbcache("'" + dir.path() + "/sample' --records 40 --seed 1997 --linked-site");
  ASSERT_EQ(result.status, 0) << result.out;
  const auto fresh = FilesIn(dir.path() + "/sample");
  const auto committed = FilesIn(ZEVRO_DB_SAMPLE_DIR);
  EXPECT_GT(fresh.size(), 50u);
  // With equal counts, finding each fresh name among the committed ones below also proves that no
  // extra committed file is left over.
  EXPECT_EQ(committed.size(), fresh.size());
  for (const auto& [name, bytes] : fresh) {
    const auto found = committed.find(name);
    // Must be an ASSERT, because the next line dereferences found.
    ASSERT_NE(found, committed.end()) << name << " is missing from " << ZEVRO_DB_SAMPLE_DIR;
    EXPECT_TRUE(found->second == bytes) << name << " differs from a fresh one";
  }
}

TEST(ZevdbcacheTest, NoFilesWritesTheIndexAlone) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir dir;
  const Result result = RunZevdbcache("'" + dir.path() + "/c' --records 50 --no-files --version 5");
  ASSERT_EQ(result.status, 0) << result.out;
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(dir.path() + "/c")) {
    EXPECT_EQ(entry.path().filename(), "fat.db");
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

// Status 2 with the usage text marks a command line that cannot be accepted as written; options
// that parse but do not fit together end with status 1, as in the next test.
TEST(ZevdbcacheTest, UsageErrors) {
  TempDir dir;
  const std::string target = "'" + dir.path() + "/d'";
  const std::string cases[] = {"",
                               "--records 5",
                               target + " --records",
                               target + " --records x",
                               target + " --records -1",
                               target + " --colour 3",
                               target + " --version 9"};
  for (const std::string& args : cases) {
    SCOPED_TRACE(args);
    const Result result = RunZevdbcache(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.out.find("usage: zevdbcache DIR"), std::string::npos);
  }
  // The cases that name a directory must fail before it is created.
  EXPECT_FALSE(fs::exists(dir.path() + "/d"));
}

TEST(ZevdbcacheTest, OptionsOutOfRangeFail) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir dir;
  // Each number is valid alone, but 20 records cannot be deleted out of 10.
  const Result result = RunZevdbcache("'" + dir.path() + "/e' --records 10 --deleted 20");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("zevdbcache: too many records"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace zevro::dbcache
