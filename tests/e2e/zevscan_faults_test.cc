// Real faults under the built zevscan: failing system calls injected with
// strace, a full file system, an unwritable program directory, and a cache
// index that ends early while it is read. Whatever fails, the written files
// hold whole lines of a correct run and nothing after the failure, the
// marker goes, and the exit status tells.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "tests/support/program_dir.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

bool IsPrefixOf(const std::string& part, const std::string& whole) {
  return whole.compare(0, part.size(), part) == 0;
}

bool EndsWithWholeLine(const std::string& text) {
  return text.empty() || (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0);
}

size_t LineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The run writes the 15 lines of the report's head, then for each record its
// index-file line, its title line and its link line. After a failed line
// each file holds just the lines written before it, so the two counts go
// together: `failed` names the file whose line failed.
bool CutAtTheSamePoint(size_t report_lines, size_t index_lines, const std::string& failed) {
  constexpr size_t kHead = 15;
  if (failed == "zevro.dat") return report_lines == kHead + 2 * index_lines;
  return index_lines == (report_lines < kHead ? 0 : (report_lines - kHead) / 2 + 1);
}

class ZevscanFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 15 blocks of the cache index; the report and the index file take
    // several writes of the output buffer each.
    dir_.WriteCache(8000);
    WriteFile(dir_.program_dir() / "zevro.ini", "[Zevro]\r\nExtract Title=1\r\n");
    // The files of a run without faults, to compare against.
    ASSERT_EQ(dir_.Run(dir_.root().string()), 0);
    full_report_ = ReadFile(Prog("result.htm"));
    full_index_ = ReadFile(Prog("zevro.dat"));
    WriteFile(Prog("zevro.pro"), "");
  }
  fs::path Prog(const char* name) const { return dir_.program_dir() / name; }

  // strace failing or cutting the given call on `path`. The leak checker of
  // a sanitizer build cannot run under ptrace, so it is switched off there.
  std::string Strace(const std::string& inject, const fs::path& path) {
    return "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace=" +
           inject.substr(0, inject.find(':')) + " -e inject=" + inject + " -P '" + path.string() +
           "'";
  }

  TempProgramDir dir_{ZEVSCAN_PATH};
  std::string full_report_, full_index_;
};

TEST_F(ZevscanFaultTest, FailedWritesKeepWholeLinesOfACorrectRun) {
  struct Case {
    const char* file;
    const char* inject;
    bool loses_lines;  // a failed close comes after every line was written
  } cases[] = {
      {"result.htm", "write:error=ENOSPC:when=1", true},
      {"result.htm", "write:error=ENOSPC:when=2", true},
      {"zevro.dat", "write:error=ENOSPC:when=1", true},
      {"zevro.dat", "write:error=EIO:when=2", true},
      // The report's second close: the first is that of the descriptor that
      // emptied it, before anything was written.
      {"result.htm", "close:error=EIO:when=2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.inject);
    WriteFile(Prog("zevro.pro"), "");
    EXPECT_EQ(dir_.Run(dir_.root().string(), Strace(c.inject, Prog(c.file))), 2);
    EXPECT_EQ(dir_.stderr_text(), "zevscan: bestandsfout: " + Prog(c.file).string() + "\n");
    std::string report = ReadFile(Prog("result.htm"));
    std::string index = ReadFile(Prog("zevro.dat"));
    EXPECT_TRUE(IsPrefixOf(report, full_report_) && EndsWithWholeLine(report));
    EXPECT_TRUE(IsPrefixOf(index, full_index_) && EndsWithWholeLine(index));
    EXPECT_EQ(report.size() + index.size() < full_report_.size() + full_index_.size(),
              c.loses_lines);
    if (c.loses_lines) {
      EXPECT_TRUE(CutAtTheSamePoint(LineCount(report), LineCount(index), c.file))
          << LineCount(report) << " report lines, " << LineCount(index) << " index lines";
    }
    EXPECT_FALSE(fs::exists(Prog("zevro.pro")));
  }
}

TEST_F(ZevscanFaultTest, FullFileSystemForTheReport) {
  const fs::path out = dir_.root() / "small";
  fs::create_directories(out);
  WriteFile(Prog("zevro.ini"), "[Zevro]\r\nExtract Title=1\r\nResult directory=" + out.string());
  // A private mount namespace with a 16 KiB file system as the result
  // directory; the report is copied out before the namespace ends.
  const fs::path kept = dir_.root() / "kept.htm";
  std::string script = "mount -t tmpfs -o size=16k zevro '" + out.string() + "' || exit 99; '" +
                       dir_.program().string() + "' '" + dir_.root().string() + "'; s=$?; cp '" +
                       (out / "result.htm").string() + "' '" + kept.string() + "'; exit $s";
  const fs::path sh = dir_.root() / "full.sh";
  WriteFile(sh, script);
  int status = std::system(("unshare -rm sh '" + sh.string() + "' 2>/dev/null").c_str());
  if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::string report = ReadFile(kept);
  EXPECT_GT(report.size(), 0u);
  EXPECT_LE(report.size(), 16384u);
  EXPECT_TRUE(IsPrefixOf(report, full_report_) && EndsWithWholeLine(report));
  std::string index = ReadFile(Prog("zevro.dat"));  // no line after the failure either
  EXPECT_TRUE(IsPrefixOf(index, full_index_) && EndsWithWholeLine(index));
  EXPECT_FALSE(fs::exists(Prog("zevro.pro")));
}

// Run as another user, since root may write into any directory.
TEST_F(ZevscanFaultTest, UnwritableProgramDirectory) {
  const fs::path out = dir_.root() / "out";
  fs::create_directories(out);
  fs::permissions(out, fs::perms::all);
  WriteFile(Prog("zevro.ini"), "[Zevro]\r\nResult directory=" + out.string());
  fs::remove(Prog("zevro.dat"));
  fs::permissions(dir_.program_dir(), fs::perms(0555));
  fs::permissions(dir_.cache_dir() / "fat.db", fs::perms(0666));  // opened for reading and writing
  const std::string as_nobody =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  EXPECT_EQ(dir_.Run(dir_.root().string(), as_nobody), 2);
  fs::permissions(dir_.program_dir(), fs::perms(0755));
  EXPECT_EQ(dir_.stderr_text(), "zevscan: bestandsfout: " + Prog("zevro.dat").string() + "\n");
  EXPECT_FALSE(fs::exists(Prog("zevro.dat")));
  EXPECT_EQ(ReadFile(out / "result.htm"), "");  // created before, empty after the failure
  EXPECT_TRUE(fs::exists(Prog("zevro.pro")));   // it cannot be deleted there
}

// A program directory that may not be written, whose files an earlier
// set-up left writable for everyone: every line is written, but the marker
// cannot be deleted, which keeps a front end waiting.
TEST_F(ZevscanFaultTest, MarkerThatCannotBeDeleted) {
  WriteFile(Prog("zevro.pro"), "");
  for (const char* name : {"result.htm", "zevro.dat", "zevro.pro"}) {
    fs::permissions(Prog(name), fs::perms(0666));
  }
  fs::permissions(dir_.program_dir(), fs::perms(0555));
  fs::permissions(dir_.cache_dir() / "fat.db", fs::perms(0666));
  const std::string as_nobody =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  const int status = dir_.Run(dir_.root().string(), as_nobody);
  fs::permissions(dir_.program_dir(), fs::perms(0755));
  EXPECT_EQ(status, 2);
  EXPECT_EQ(dir_.stderr_text(), "zevscan: bestandsfout: " + Prog("zevro.pro").string() + "\n");
  EXPECT_EQ(ReadFile(Prog("result.htm")), full_report_);
  EXPECT_EQ(ReadFile(Prog("zevro.dat")), full_index_);
  EXPECT_TRUE(fs::exists(Prog("zevro.pro")));
}

// Reading the cache directory's listing fails part-way (a bad place on the
// disk), once or from then on: the listing is not taken for the whole
// directory, the cached files are asked for name by name, and the run goes
// on, but the failure is told, since a name by name look-up is exact: the
// files of a cache copied with its names in lower case are not found then.
TEST_F(ZevscanFaultTest, CacheDirectoryListingFailing) {
  struct Case {
    const char* inject;
    bool lower_case;  // the cached files' names in lower case
  } cases[] = {
      {"getdents64:error=EIO:when=2", false},
      {"getdents64:error=EIO:when=2+", false},
      {"getdents64:error=EIO:when=1+", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inject);
    if (c.lower_case) {
      for (const auto& entry : fs::directory_iterator(dir_.cache_dir())) {
        std::string name = entry.path().filename().string();
        if (name == "fat.db") continue;
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        fs::rename(entry.path(), dir_.cache_dir() / name);
      }
    }
    WriteFile(Prog("zevro.pro"), "");
    EXPECT_EQ(dir_.Run(dir_.root().string(), Strace(c.inject, dir_.cache_dir())), 2);
    EXPECT_EQ(dir_.stderr_text(), "zevscan: bestandsfout: " + dir_.cache_dir().string() + "\n");
    EXPECT_EQ(ReadFile(Prog("result.htm")) == full_report_, !c.lower_case);
    EXPECT_EQ(ReadFile(Prog("zevro.dat")), full_index_);  // every URL has its line
    EXPECT_FALSE(fs::exists(Prog("zevro.pro")));
  }
}

// The second read of the cache index ends early or fails: a read that ends
// early is the end of the file; one that fails is read again as the written
// reads of one block each, which fail too when the failure lasts, so the
// scan ends at the same block as those reads would end it.
TEST_F(ZevscanFaultTest, CacheIndexEndingOrFailingWhileRead) {
  const fs::path index = dir_.cache_dir() / "fat.db";
  struct Case {
    const char* inject;
    int status;
    bool whole;  // every line is written
  } cases[] = {
      {"pread64:retval=0:when=2", 0, false},  // the file ends early: the scan ends there
      {"pread64:error=EIO:when=2+", 2, false},
      {"pread64:error=EIO:when=2", 0, true},  // once: the block reads find every byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inject);
    EXPECT_EQ(dir_.Run(dir_.root().string(), Strace(c.inject, index)), c.status);
    std::string lines = ReadFile(Prog("zevro.dat"));
    EXPECT_TRUE(IsPrefixOf(lines, full_index_) && EndsWithWholeLine(lines));
    EXPECT_GT(lines.size(), 0u);
    EXPECT_EQ(lines.size() == full_index_.size(), c.whole);
    // After a failed read nothing more reaches the report, not even its foot.
    std::string report = ReadFile(Prog("result.htm"));
    EXPECT_EQ(report.substr(report.size() - 22) == "</PRE></BODY></HTML>\r\n", c.status == 0);
  }
}

}  // namespace
}  // namespace zevro
