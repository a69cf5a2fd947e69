// Runs the built zevscan from a temporary program directory: it finds its
// settings, index file and marker beside its own resolved path, so it is
// copied there (a symbolic link would resolve back to the build).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void Write(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}
// Adding the character '\0' keeps the zero in the string; the literal "\0" would count as empty
// text and add nothing.
std::string Z(std::string_view text) { return std::string(text) + '\0'; }

class ZevscanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zevro-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    program_ = root_ / "prog";
    fs::create_directories(program_);
    fs::create_directories(root_ / "cache");
    fs::copy_file(ZEVSCAN_PATH, program_ / "zevscan");
    // These nine bytes count in the expected positions: 9, plus 11 for "M01000.HTM" and its zero,
    // 4 for the number and 10 for "text/html" and its zero, put the first URL at offset 34, which
    // the scan writes as 35.
    std::string index = std::string(9, '\x01');
    for (int i = 0; i < 40; ++i) {
      std::string name = "M0" + std::to_string(1000 + i) + ".HTM";
      index += Z(name) + std::string{10, 0, 0, 0} + Z("text/html") +
               Z("http://example.org/page" + std::to_string(i)) + std::string(37, '\x02');
      // Record 13 is in the cache index but has no file, which tells the lines of zevro.dat (all
      // 40) from the entries of the report (without page13).
      if (i != 13) Write(root_ / "cache" / name, "<title>Pagina " + std::to_string(i) + "</title>" +
                                                   std::string(100, ' '));
    }
    Write(root_ / "cache" / "fat.db", index + std::string(200, '\x01'));
    Write(program_ / "zevro.pro", "");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs zevscan with `arg` (none when empty) and no display; returns the
  // exit status and keeps standard error.
  int Run(const std::string& arg) {
    // Changing to root_ lets a run without an argument find `cache` below it. The redirection
    // empties the file first, so stderr_ holds the last run only.
    std::string cmd = "cd " + root_.string() + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                      (program_ / "zevscan").string() + (arg.empty() ? "" : " " + arg) + " 2>" +
                      (root_ / "stderr").string();
    int status = std::system(cmd.c_str());
    stderr_ = Read(root_ / "stderr");
    // -1 lies outside the exit statuses 0 to 255, so a shell ended by a signal cannot pass for an
    // expected status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path root_, program_;
  std::string stderr_;
};

TEST_F(ZevscanTest, ScansFromItsOwnProgramDirectory) {
  Write(program_ / "zevro.ini", "[Zevro]\r\nExtract Title=1\r\n");
  ASSERT_EQ(Run(root_.string()), 0) << stderr_;
  std::string index = Read(program_ / "zevro.dat");
  EXPECT_EQ(std::count(index.begin(), index.end(), '\n'), 40);
  EXPECT_EQ(index.substr(0, 15), "35 M01000.HTM\r\n");
  std::string report = Read(program_ / "result.htm");
  EXPECT_EQ(report.substr(0, 8), "<HTML>\r\n");
  EXPECT_NE(report.find("<B>Pagina 39</B>\r\n<A HREF=\"http://example.org/page39\">"),
            std::string::npos);
  EXPECT_EQ(report.find("page13\""), std::string::npos);
  EXPECT_EQ(report.substr(report.size() - 22), "</PRE></BODY></HTML>\r\n");
  // Statuses 0 and 2 take the marker away; 1 and 3 leave it in place.
  EXPECT_FALSE(fs::exists(program_ / "zevro.pro"));
  EXPECT_TRUE(stderr_.empty());
}

TEST_F(ZevscanTest, RelativeCacheBelowCurrentDirectory) {
  // Neither an argument nor zevro.ini names a cache here, so the scan depends on the current
  // directory that Run sets.
  EXPECT_EQ(Run(""), 0) << stderr_;
  EXPECT_TRUE(fs::exists(program_ / "result.htm"));
}

TEST_F(ZevscanTest, NoCacheIndexWritesTheMessageWithoutDisplay) {
  EXPECT_EQ(Run("/nonexistent"), 1);
  EXPECT_EQ(stderr_, "Zevro 1.0: Geen Cache gevonden !\nZevro instellen aub.\n");
  EXPECT_FALSE(fs::exists(program_ / "zevro.dat"));
  EXPECT_TRUE(fs::exists(program_ / "zevro.pro"));
}

TEST_F(ZevscanTest, FailedFileOperationGivesStatus2) {
  Write(program_ / "zevro.ini", "[Zevro]\r\nResult directory=" + (root_ / "missing").string());
  EXPECT_EQ(Run(root_.string()), 2);
  EXPECT_EQ(stderr_, "zevscan: bestandsfout: " + (root_ / "missing" / "result.htm").string() +
                         "\n");
  // Read gives an empty string for a missing file too, so this only shows that no index line was
  // left.
  EXPECT_EQ(Read(program_ / "zevro.dat"), "");
  EXPECT_FALSE(fs::exists(program_ / "zevro.pro"));
}

TEST_F(ZevscanTest, SecondInstanceEndsAtOnce) {
  int fd = open((program_ / "zevscan").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // A flock belongs to the open file, so a scan that opens the program itself is refused even when
  // this process started it. Each test locks its own copy and cannot block another test.
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);  // as a running scan holds it
  EXPECT_EQ(Run(root_.string()), 3);
  close(fd);
  EXPECT_TRUE(stderr_.empty());
  EXPECT_FALSE(fs::exists(program_ / "zevro.dat"));
  EXPECT_TRUE(fs::exists(program_ / "zevro.pro"));
}

// A sparse cache index past 4 GiB: no crash, and the position of a URL
// beyond 4 GiB is written in full, not wrapped onto another URL's.
TEST_F(ZevscanTest, SparseIndexPast4GiB) {
  const fs::path index = root_ / "cache" / "fat.db";
  const uint64_t far = (uint64_t{1} << 32) + 10;
  // The record starts at `far`; its name and zero take 11 bytes, so the URL is at far + 11 and its
  // position is far + 12, or 4294967318. Cut to 32 bits that would be 22.
  std::string record = Z("M0" "1001.HTM") + Z("http://example.org/far") + std::string(200, '\x01');
  {
    // Opening for reading and writing keeps the 40 records already there; opening for writing
    // alone would empty the file.
    std::ofstream out(index, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(far));
    out.write(record.data(), static_cast<std::streamsize>(record.size()));
    if (!out) GTEST_SKIP() << "this file system holds no 4 GiB sparse file";
  }
  ASSERT_EQ(Run(root_.string()), 0) << stderr_;
  std::string lines = Read(program_ / "zevro.dat");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 41);
  EXPECT_NE(lines.find("\r\n" + std::to_string(far + 12) + " M01001.HTM\r\n"), std::string::npos);
  EXPECT_NE(Read(program_ / "result.htm").find("http://example.org/far\">"), std::string::npos);
}

}  // namespace
