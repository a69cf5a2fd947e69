#include "platform/env.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zevro {
namespace {

namespace fs = std::filesystem;

class PosixEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zevro-env-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir_;
  Env& env_ = PosixEnv();
};

TEST_F(PosixEnvTest, NamesAreFoundWithoutRegardToCase) {
  fs::create_directories(dir_ + "/Cache");
  std::ofstream(dir_ + "/Cache/FAT.DB") << "index";
  std::ofstream(dir_ + "/Cache/M0ABC.htm") << "page";
  auto file = env_.Open(dir_ + "/cache/fat.db", OpenMode::kReadOnly);
  ASSERT_NE(file, nullptr);
  char buf[8];
  EXPECT_EQ(file->ReadAt(0, buf, sizeof buf), 5);
  EXPECT_TRUE(env_.EntryExists(dir_ + "/CACHE/m0abc.HTM"));
  EXPECT_FALSE(env_.EntryExists(dir_ + "/cache/m0abd.htm"));
  // A new file appears in a directory that was read before.
  std::ofstream(dir_ + "/Cache/M0NEW.GIF") << "gif";
  EXPECT_TRUE(env_.EntryExists(dir_ + "/cache/m0new.gif"));
  EXPECT_TRUE(env_.Delete(dir_ + "/cache/m0new.gif"));
  EXPECT_FALSE(fs::exists(dir_ + "/Cache/M0NEW.GIF"));
}

TEST_F(PosixEnvTest, OpenTakesOnlyRegularFilesAndLinksOnRequest) {
  fs::create_directories(dir_ + "/sub");
  std::ofstream(dir_ + "/target") << "x";
  fs::create_symlink(dir_ + "/target", dir_ + "/link");
  ASSERT_EQ(mkfifo((dir_ + "/fifo").c_str(), 0644), 0);
  EXPECT_NE(env_.Open(dir_ + "/link", OpenMode::kReadOnly, Links::kFollow), nullptr);
  EXPECT_EQ(env_.Open(dir_ + "/link", OpenMode::kReadOnly, Links::kNoFollow), nullptr);
  EXPECT_EQ(env_.Open(dir_ + "/sub", OpenMode::kReadOnly), nullptr);
  EXPECT_EQ(env_.Open(dir_ + "/fifo", OpenMode::kReadWrite), nullptr);  // and does not hang
  EXPECT_NE(env_.Open("", OpenMode::kReadWrite), nullptr);
  // Every kind of entry exists; a link is removed as a link.
  EXPECT_TRUE(env_.EntryExists(dir_ + "/sub"));
  EXPECT_TRUE(env_.EntryExists(dir_ + "/fifo"));
  EXPECT_TRUE(env_.Delete(dir_ + "/link"));
  EXPECT_TRUE(fs::exists(dir_ + "/target"));
  EXPECT_FALSE(env_.Delete(dir_ + "/sub"));
}

TEST_F(PosixEnvTest, WrittenFileHoldsEveryRecord) {
  auto file = env_.Create(dir_ + "/out");
  ASSERT_NE(file, nullptr);
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    std::string line = std::to_string(i) + " M0LINE\r\n";
    expected += line;
    ASSERT_TRUE(file->Append(line));
  }
  EXPECT_TRUE(file->Close());
  EXPECT_FALSE(file->Append("late\r\n"));
  EXPECT_EQ(Read(dir_ + "/out"), expected);
  EXPECT_EQ(env_.Create(dir_ + "/missing/out"), nullptr);
}

TEST_F(PosixEnvTest, FullDeviceFailsTheClose) {
  auto file = env_.Create("/dev/full");
  ASSERT_NE(file, nullptr);
  file->Append("line\r\n");
  EXPECT_FALSE(file->Close());
}

// A file-size limit makes the kernel accept only part of a write, with no
// error for that call; the file must end on a whole record all the same.
TEST_F(PosixEnvTest, ShortWriteLeavesOnlyWholeRecords) {
  const std::string path = dir_ + "/limited";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
    auto file = PosixEnv().Create(path);
    bool ok = true;
    for (int i = 0; i < 20000 && ok; ++i) ok = file->Append("record " + std::to_string(i) + "\r\n");
    ok = file->Close() && ok;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 1);  // the failure is noticed
  std::string content = Read(path);
  ASSERT_FALSE(content.empty());
  EXPECT_LE(content.size(), 100000u);
  EXPECT_EQ(content.substr(content.size() - 2), "\r\n");
  std::string expected;
  for (int i = 0; expected.size() < content.size(); ++i) {
    expected += "record " + std::to_string(i) + "\r\n";
  }
  EXPECT_EQ(content, expected);
}

TEST_F(PosixEnvTest, ReplaceFileAndReadWholeFile) {
  const std::string path = dir_ + "/zevro.ini";
  EXPECT_EQ(env_.ReadWholeFile(path, 100), std::nullopt);
  ASSERT_TRUE(env_.ReplaceFile(path, "one"));
  ASSERT_TRUE(env_.ReplaceFile(path, "two"));
  EXPECT_EQ(env_.ReadWholeFile(path, 100), "two");
  EXPECT_EQ(env_.ReadWholeFile(path, 2), std::nullopt);  // larger than allowed
  EXPECT_FALSE(env_.ReplaceFile(dir_ + "/missing/zevro.ini", "x"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(PosixEnvTest, TodayIsALocalDate) {
  LocalDate d = env_.Today();
  EXPECT_GE(d.year, 2024);
  EXPECT_GE(d.month, 1);
  EXPECT_LE(d.month, 12);
  EXPECT_GE(d.day, 1);
  EXPECT_LE(d.day, 31);
}

}  // namespace
}  // namespace zevro
