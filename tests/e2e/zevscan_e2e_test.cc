// Runs the built zevscan from a temporary program directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/program_dir.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh fixture and so a fresh program directory. The tests check the exit status
// together with the files left behind: 0 for a finished scan, 1 for no cache index, 2 for a failed
// file operation, 3 when another instance holds the lock.
class ZevscanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Record 13 still counts among the 40 index lines, but its link must not reach the report.
    dir_.WriteCache(40, /*missing=*/13);
    // The marker must be gone after status 0 or 2, and still be there after status 1 or 3.
    WriteFile(dir_.program_dir() / "zevro.pro", "");
  }
  int Run(const std::string& arg) { return dir_.Run(arg); }
  fs::path Prog(const char* name) const { return dir_.program_dir() / name; }

  TempProgramDir dir_{ZEVSCAN_PATH};
};

TEST_F(ZevscanTest, ScansFromItsOwnProgramDirectory) {
  WriteFile(Prog("zevro.ini"), "[Zevro]\r\nExtract Title=1\r\n");
  ASSERT_EQ(Run(dir_.root().string()), 0) << dir_.stderr_text();
  std::string index = ReadFile(Prog("zevro.dat"));
  EXPECT_EQ(std::count(index.begin(), index.end(), '\n'), 40);
  EXPECT_EQ(index.substr(0, 15), "35 M01000.HTM\r\n");
  std::string report = ReadFile(Prog("result.htm"));
  EXPECT_EQ(report.substr(0, 8), "<HTML>\r\n");
  EXPECT_NE(report.find("<B>Pagina 39</B>\r\n<A HREF=\"http://example.org/page39\">"),
            std::string::npos);
  EXPECT_EQ(report.find("page13\""), std::string::npos);
  EXPECT_EQ(report.substr(report.size() - 22), "</PRE></BODY></HTML>\r\n");
  EXPECT_FALSE(fs::exists(Prog("zevro.pro")));
  EXPECT_TRUE(dir_.stderr_text().empty());
}

// A settings file of several MiB is read line by line: the keys at its end
// are found, past a line too long to read, which is skipped. The argument
// names no cache, so only the settings can.
TEST_F(ZevscanTest, EveryKeyOfALargeSettingsFileIsFound) {
  std::string settings = "; " + std::string(100 * 1024, 'x') + "\r\n[Andere]\r\n";
  for (int i = 0; settings.size() < (3u << 20); ++i) {
    settings += "Sleutel" + std::to_string(i) + "=" + std::string(60, 'w') + "\r\n";
  }
  settings += "[Zevro]\r\nExtract Title=1\r\nCache directory=" + dir_.cache_dir().string() + "\r\n";
  WriteFile(Prog("zevro.ini"), settings);
  ASSERT_EQ(Run("/nonexistent"), 0) << dir_.stderr_text();
  EXPECT_NE(ReadFile(Prog("result.htm")).find("<B>Pagina 39</B>\r\n"), std::string::npos);
}

TEST_F(ZevscanTest, RelativeCacheBelowCurrentDirectory) {
  EXPECT_EQ(Run(""), 0) << dir_.stderr_text();
  EXPECT_TRUE(fs::exists(Prog("result.htm")));
}

TEST_F(ZevscanTest, NoCacheIndexWritesTheMessageWithoutDisplay) {
  EXPECT_EQ(Run("/nonexistent"), 1);
  EXPECT_EQ(dir_.stderr_text(),
            "zevscan: /nonexistent/cache/fat.db is er niet of kan niet worden gelezen.\n"
            "Zevro 1.0: Geen Cache gevonden !\nZevro instellen aub.\n");
  EXPECT_FALSE(fs::exists(Prog("zevro.dat")));
  EXPECT_TRUE(fs::exists(Prog("zevro.pro")));
}

TEST_F(ZevscanTest, FailedFileOperationGivesStatus2) {
  const fs::path missing = dir_.root() / "missing";
  WriteFile(Prog("zevro.ini"), "[Zevro]\r\nResult directory=" + missing.string());
  EXPECT_EQ(Run(dir_.root().string()), 2);
  EXPECT_EQ(dir_.stderr_text(),
            "zevscan: bestandsfout: " + (missing / "result.htm").string() + "\n");
  EXPECT_EQ(ReadFile(Prog("zevro.dat")), "");
  EXPECT_FALSE(fs::exists(Prog("zevro.pro")));
}

// Started through a link, the program takes the link's folder as its
// program directory only when that folder is a per-user program directory
// (the user's own, mode 0700, with the launchers' marker) and the link
// leads to the running file; otherwise its resolved path, as a portable
// install has it. Where the report and the index file land tells.
TEST_F(ZevscanTest, ProgramDirectoryThroughALink) {
  struct Case {
    const char* name;
    fs::perms mode;            // of the folder with the link
    const char* marker;        // "file", "link" or "none"
    bool script = false;       // a script naming the program as its interpreter, not a link
    bool other_owner = false;  // the folder belongs to another user (root only)
    bool per_user;             // the folder is the program directory
  };
  const Case cases[] = {
      {"a folder of mode 0755", fs::perms(0755), "none", false, false, false},
      {"mode 0700 without the marker", fs::perms(0700), "none", false, false, false},
      {"mode 0700 with the marker", fs::perms(0700), "file", false, false, true},
      {"mode 0750 with the marker", fs::perms(0750), "file", false, false, false},
      {"the marker a link to a file", fs::perms(0700), "link", false, false, false},
      {"a script there, not a link", fs::perms(0700), "file", true, false, false},
      {"the folder another user's", fs::perms(0700), "file", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.other_owner && geteuid() != 0) continue;  // only root can give a folder away
    const fs::path folder = dir_.root() / "links";
    fs::remove_all(folder);
    for (const char* name : {"result.htm", "zevro.dat"}) fs::remove(Prog(name));
    fs::create_directory(folder);
    if (c.script) {
      WriteFile(folder / "zevscan", "#!" + Prog("zevscan").string() + "\n");
      fs::permissions(folder / "zevscan", fs::perms(0755));
    } else {
      fs::create_symlink(Prog("zevscan"), folder / "zevscan");
    }
    const std::string marker = std::string("/") + ZEVRO_USER_DIR_MARKER;
    if (std::string(c.marker) == "file") WriteFile(folder.string() + marker, "");
    if (std::string(c.marker) == "link") {
      WriteFile(dir_.root() / "elsewhere", "");
      fs::create_symlink(dir_.root() / "elsewhere", folder.string() + marker);
    }
    // The same settings in both directories: the cache, whatever the
    // arguments (a script's interpreter gets the script as its first).
    const std::string settings = "[Zevro]\r\nCache directory=" + dir_.cache_dir().string() + "\r\n";
    WriteFile(Prog("zevro.ini"), settings);
    WriteFile(folder / "zevro.ini", settings);
    fs::permissions(folder, c.mode);
    if (c.other_owner) {
      ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    }
    const std::string command =
        std::string("'") + (folder / "zevscan").string() + "' '" + dir_.root().string() + "'";
    ASSERT_EQ(dir_.RunShell(command), 0) << dir_.stderr_text();
    const fs::path used = c.per_user ? folder : dir_.program_dir();
    const fs::path unused = c.per_user ? dir_.program_dir() : folder;
    EXPECT_TRUE(fs::exists(used / "result.htm"));
    EXPECT_TRUE(fs::exists(used / "zevro.dat"));
    EXPECT_FALSE(fs::exists(unused / "result.htm"));
    EXPECT_FALSE(fs::exists(unused / "zevro.dat"));
  }
  // Started directly, too, the program directory is its own.
  ASSERT_EQ(Run(dir_.root().string()), 0) << dir_.stderr_text();
  EXPECT_TRUE(fs::exists(Prog("result.htm")));
}

TEST_F(ZevscanTest, SecondInstanceEndsAtOnce) {
  int fd = open(dir_.program_dir().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  // The lock must be held until Run() returns. LOCK_NB makes the test fail here at once instead of
  // hanging if the lock is taken.
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);  // as a running scan holds it
  EXPECT_EQ(Run(dir_.root().string()), 3);
  close(fd);
  EXPECT_TRUE(dir_.stderr_text().empty());
  EXPECT_FALSE(fs::exists(Prog("zevro.dat")));
  EXPECT_TRUE(fs::exists(Prog("zevro.pro")));
}

// A sparse cache index past 4 GiB: no crash, and the position of a URL
// beyond 4 GiB is written in full, not wrapped onto another URL's.
TEST_F(ZevscanTest, SparseIndexPast4GiB) {
  const fs::path index = dir_.cache_dir() / "fat.db";
  const uint64_t far = (uint64_t{1} << 32) + 10;
  // The NULs are added as single characters, because a literal turned into a std::string ends at
  // its first NUL.
  std::string record =
      std::string("M01001.HTM") + '\0' + "http://example.org/far" + '\0' + std::string(200, '\x01');
  {
    // Opening with in and out keeps the 40 records already there; out alone would empty the file.
    // The block closes the stream, so the record is flushed before the scan starts.
    std::ofstream out(index, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(far));
    out.write(record.data(), static_cast<std::streamsize>(record.size()));
    if (!out) GTEST_SKIP() << "this file system holds no 4 GiB sparse file";
  }
  ASSERT_EQ(Run(dir_.root().string()), 0) << dir_.stderr_text();
  std::string lines = ReadFile(Prog("zevro.dat"));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 41);
  // The name and its NUL take 11 bytes, so the URL starts at zero-based offset far + 11 and the
  // expected number is one higher, 4294967318. Wrapped to 32 bits it would read 22.
  EXPECT_NE(lines.find("\r\n" + std::to_string(far + 12) + " M01001.HTM\r\n"), std::string::npos);
  EXPECT_NE(ReadFile(Prog("result.htm")).find("http://example.org/far\">"), std::string::npos);
}

}  // namespace
}  // namespace zevro
