#include "platform/env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "platform/emptied_file.h"
#include "tests/support/as_user.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

class PosixEnvTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }
  std::string Read(const std::string& path) { return ReadFile(path); }
  TempDir temp_{"zevro-env-"};
  const std::string dir_ = temp_.path();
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

// The last write, made by Close, fails under a file-size limit: Close tells,
// and the process is not ended by the limit's signal, which the Env ignores.
// A device such as a full one is no output file at all.
TEST_F(PosixEnvTest, FailedLastWriteFailsTheCloseAndDevicesAreNoOutput) {
  EXPECT_EQ(env_.Create("/dev/full"), nullptr);
  struct sigaction action;
  ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &action), 0);
  EXPECT_EQ(action.sa_handler, SIG_IGN);
  const std::string path = dir_ + "/limited";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    struct rlimit limit = {4, 4};
    setrlimit(RLIMIT_FSIZE, &limit);
    auto file = PosixEnv().Create(path);
    const bool appended = file != nullptr && file->Append("line\r\n");
    _exit(appended && !file->Close() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(path), "");  // cut back to the last whole record
}

// Records made in place in the file's own buffer are the same records as
// appended ones; after a failure they fail too and leave nothing.
TEST_F(PosixEnvTest, RecordsMadeInPlaceAreRecordsLikeAnyOther) {
  auto file = env_.Create(dir_ + "/out");
  ASSERT_NE(file, nullptr);
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    const std::string line = std::to_string(i) + " M0LINE\r\n";
    expected += line;
    if (i % 3 == 0) {
      ASSERT_TRUE(file->Append(line));
    } else {
      file->BeginRecord() += line;
      ASSERT_TRUE(file->EndRecord());
    }
  }
  EXPECT_TRUE(file->Close());
  file->BeginRecord() += "late\r\n";
  EXPECT_FALSE(file->EndRecord());
  EXPECT_EQ(Read(dir_ + "/out"), expected);
}

// A file written over is emptied and holds the new records alone; it is
// written through a second open of it, and no descriptor stays open after
// Close.
TEST_F(PosixEnvTest, FileWrittenOverHoldsOnlyTheNewRecords) {
  const std::string path = dir_ + "/out";
  WriteFile(path, std::string(100000, 'o'));
  const int lowest_free = ::dup(0);
  ::close(lowest_free);
  auto file = env_.Create(path);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->Append("new\r\n"));
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(Read(path), "new\r\n");
  const int after = ::dup(0);
  ::close(after);
  EXPECT_EQ(after, lowest_free);
}

// With no descriptor left for the second open, the file is written through
// the descriptor that emptied it.
TEST_F(PosixEnvTest, EmptiedFileWithoutASecondDescriptorIsWrittenThroughTheFirst) {
  const std::string path = dir_ + "/out";
  WriteFile(path, std::string(100000, 'o'));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int emptied = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    // Room for this descriptor alone.
    const struct rlimit limit = {static_cast<rlim_t>(emptied + 1),
                                 static_cast<rlim_t>(emptied + 1)};
    if (emptied < 0 || setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(2);
    const int fd = WritableAfterEmptying(emptied);
    const bool written = fd == emptied && ::write(fd, "new\r\n", 5) == 5 && ::close(fd) == 0;
    _exit(written ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(path), "new\r\n");
}

// A directory held open: its entries with what the listing says they are;
// a file in it is opened only when it is a regular file, never through a
// link and without blocking on a FIFO, whatever a listing claimed; the
// directory is found again after a rename, as it is held.
TEST_F(PosixEnvTest, DirectoryHeldOpenLooksAtItsOwnEntries) {
  const std::string cache = dir_ + "/Cache";
  fs::create_directories(cache + "/M0DIR");
  WriteFile(cache + "/M0A.HTM", "page");
  fs::create_symlink("M0A.HTM", cache + "/M0LINK");
  ASSERT_EQ(mkfifo((cache + "/M0FIFO").c_str(), 0666), 0);
  const struct timespec old_times[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, cache.c_str(), old_times, 0), 0);

  std::unique_ptr<Directory> directory = env_.OpenDirectory(dir_ + "/cache");  // case-blind
  std::map<std::string, EntryKind> kinds;
  ASSERT_TRUE(directory->ForEachEntry(
      [&](std::string_view name, EntryKind kind) { kinds[std::string(name)] = kind; }));
  ASSERT_EQ(kinds.size(), 4u);
  EXPECT_NE(kinds["M0A.HTM"], EntryKind::kOther);
  for (const char* name : {"M0DIR", "M0LINK", "M0FIFO"}) {
    EXPECT_NE(kinds[name], EntryKind::kRegularFile) << name;
    EXPECT_TRUE(directory->EntryExists(name)) << name;
  }
  for (const char* name : {"M0GONE", "m0a.htm", "../Cache/M0A.HTM", "", ".."}) {
    EXPECT_FALSE(directory->EntryExists(name)) << name;
    EXPECT_EQ(directory->OpenFile(name), nullptr) << name;
  }
  for (EntryKind claimed : {EntryKind::kRegularFile, EntryKind::kUnknown}) {
    std::unique_ptr<ReadableFile> page = directory->OpenFile("M0A.HTM", claimed);
    ASSERT_NE(page, nullptr);
    char buf[8] = {};
    EXPECT_EQ(page->ReadAt(0, buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf, 4), "page");
    for (const char* name : {"M0DIR", "M0LINK", "M0FIFO"}) {
      EXPECT_EQ(directory->OpenFile(name, claimed), nullptr) << name;
    }
  }
  EXPECT_FALSE(directory->failed());  // nothing above is a failure of the system

  EXPECT_EQ(directory->ModificationTime(), std::optional<int64_t>(int64_t{1000} * 1000000000));
  fs::rename(cache, dir_ + "/moved");
  WriteFile(dir_ + "/moved/M0NEW", "");
  EXPECT_TRUE(directory->EntryExists("M0NEW"));
  EXPECT_NE(directory->ModificationTime(), std::optional<int64_t>(int64_t{1000} * 1000000000));

  std::unique_ptr<Directory> none = env_.OpenDirectory(dir_ + "/none");
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(none->ForEachEntry([](std::string_view, EntryKind) {}));
  EXPECT_FALSE(none->ModificationTime());
  EXPECT_FALSE(none->EntryExists("M0A.HTM"));
  EXPECT_EQ(none->OpenFile("M0A.HTM"), nullptr);
}

// A directory that may be searched but not read (mode 0711, for another
// user): held all the same; its entries are found name by name, but it
// cannot be listed.
TEST_F(PosixEnvTest, DirectoryThatMayNotBeReadIsAskedNameByName) {
  const std::string cache = dir_ + "/cache";
  fs::create_directories(cache);
  WriteFile(cache + "/M0A.HTM", "page");
  fs::permissions(dir_, fs::perms(0755));
  fs::permissions(cache, fs::perms(0711));
  EXPECT_EQ(RunAsUnprivileged([&] {
              std::unique_ptr<Directory> directory = PosixEnv().OpenDirectory(cache);
              return !directory->ForEachEntry([](std::string_view, EntryKind) {}) &&
                             directory->EntryExists("M0A.HTM") &&
                             directory->OpenFile("M0A.HTM") != nullptr && !directory->failed()
                         ? 1
                         : 0;
            }),
            1);
}

// With no descriptor left, a listing of a directory held open, and the open
// of a file in it, fail; unlike an entry that is not there or may not be
// read, that is a failure of the system, and the directory says so.
TEST_F(PosixEnvTest, DirectoryTellsAFailureOfTheSystem) {
  const std::string cache = dir_ + "/cache";
  fs::create_directories(cache);
  WriteFile(cache + "/M0A.HTM", "page");
  for (const bool listing : {true, false}) {
    SCOPED_TRACE(listing ? "listing" : "open");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::unique_ptr<Directory> directory = PosixEnv().OpenDirectory(cache);
      // Every call once before: a sanitizer's checks of them need
      // descriptors of their own the first time.
      const auto call = [&] {
        return listing ? directory->ForEachEntry([](std::string_view, EntryKind) {})
                       : directory->OpenFile("M0A.HTM", EntryKind::kRegularFile) != nullptr;
      };
      if (!call() || directory->failed()) _exit(2);
      const int lowest_free = ::dup(0);
      ::close(lowest_free);
      const struct rlimit limit = {static_cast<rlim_t>(lowest_free),
                                   static_cast<rlim_t>(lowest_free)};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(3);
      _exit(!call() && directory->failed() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

// Output files are never written through a link, are replaced in the case
// they already have, and are only ever regular files: whatever else stands
// under the name makes the creation fail at once, without blocking.
TEST_F(PosixEnvTest, CreateReplacesLinksAndTakesOnlyRegularFiles) {
  const std::string victim = dir_ + "/victim";
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> set_up;
    std::string path;  // created; the entry set up is dir_/out
    bool created;
    std::string entry;  // where the new content must be
  } cases[] = {
      {"new file", [](const std::string&) {}, "out", true, "out"},
      {"file", [](const std::string& p) { std::ofstream(p) << "old content"; }, "out", true, "out"},
      {"link to a file", [&](const std::string& p) { fs::create_symlink(victim, p); }, "out", true,
       "out"},
      {"dangling link", [&](const std::string& p) { fs::create_symlink(dir_ + "/new", p); }, "out",
       true, "out"},
      {"link to a directory", [&](const std::string& p) { fs::create_symlink(dir_, p); }, "out",
       true, "out"},
      {"file in another case", [](const std::string& p) { std::ofstream(p) << "old content"; },
       "OUT", true, "out"},
      {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }, "out", false,
       ""},
      {"directory", [](const std::string& p) { fs::create_directory(p); }, "out", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(victim) << "keep";
    c.set_up(dir_ + "/out");
    auto file = env_.Create(dir_ + "/" + c.path);
    ASSERT_EQ(file != nullptr, c.created);
    if (file != nullptr) {
      EXPECT_TRUE(file->Append("new\r\n"));
      EXPECT_TRUE(file->Close());
      EXPECT_EQ(fs::symlink_status(dir_ + "/" + c.entry).type(), fs::file_type::regular);
      EXPECT_EQ(Read(dir_ + "/" + c.entry), "new\r\n");
    }
    EXPECT_EQ(Read(victim), "keep");
    EXPECT_FALSE(fs::exists(dir_ + "/new"));
    // Only the entry that was set up, the victim and nothing else.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
    fs::remove_all(dir_ + "/out");
  }
}

// A link that may not be removed (another user's, in a directory of
// someone else) makes the creation fail; its target stays as it was.
TEST_F(PosixEnvTest, LinkThatCannotBeReplacedFailsTheCreation) {
  const std::string victim = dir_ + "/victim";
  std::ofstream(victim) << "keep";
  fs::permissions(victim, fs::perms(0666));
  fs::permissions(dir_, fs::perms(0755));
  fs::create_symlink(victim, dir_ + "/out");
  const std::string path = dir_ + "/out";
  EXPECT_EQ(RunAsUnprivileged([&] { return PosixEnv().Create(path) == nullptr ? 0 : 1; }), 0);
  EXPECT_EQ(Read(victim), "keep");
  EXPECT_TRUE(fs::is_symlink(path));
}

TEST_F(PosixEnvTest, ProbeIsCreatedOnlyWhereNothingIsAndLeavesNothing) {
  const std::string probe = dir_ + "/probe";
  EXPECT_TRUE(env_.CreateProbe(probe));
  EXPECT_FALSE(fs::exists(fs::symlink_status(probe)));
  std::ofstream(dir_ + "/victim") << "keep";
  const std::function<void()> entries[] = {
      [&] { std::ofstream(probe) << "there"; },
      [&] { fs::create_symlink(dir_ + "/victim", probe); },
      [&] { fs::create_symlink(dir_ + "/gone", probe); },
      [&] { fs::create_directory(probe); },
  };
  for (const auto& make_entry : entries) {
    make_entry();
    const fs::file_status before = fs::symlink_status(probe);
    EXPECT_FALSE(env_.CreateProbe(probe));
    EXPECT_EQ(fs::symlink_status(probe).type(), before.type());
    EXPECT_EQ(Read(dir_ + "/victim"), "keep");
    EXPECT_FALSE(fs::exists(dir_ + "/gone"));
    fs::remove_all(probe);
  }
}

// What a name is, is looked at first: only a regular file is opened, a
// file without any write permission bit is read-only for a read-and-write
// open even for root, and a link inside a directory is followed only as far
// as that directory.
TEST_F(PosixEnvTest, OpenLooksAtTheNameFirst) {
  const std::string cache = dir_ + "/cache";
  fs::create_directories(cache + "/sub");
  std::ofstream(cache + "/file") << "x";
  std::ofstream(cache + "/sub/file") << "x";
  std::ofstream(cache + "/read_only") << "x";
  fs::permissions(cache + "/read_only", fs::perms(0444));
  std::ofstream(dir_ + "/outside") << "x";
  fs::create_symlink("file", cache + "/to_file");
  fs::create_symlink("sub/file", cache + "/to_sub");
  fs::create_symlink("../outside", cache + "/to_outside");
  fs::create_symlink("to_outside", cache + "/to_link_out");
  fs::create_symlink("/dev/zero", cache + "/to_device");
  fs::create_symlink(cache, dir_ + "/cache_link");
  struct Case {
    std::string path;
    OpenMode mode;
    Links links;
    bool opens;
  } cases[] = {
      {cache + "/file", OpenMode::kReadWrite, Links::kInsideDirectory, true},
      {cache + "/to_file", OpenMode::kReadWrite, Links::kInsideDirectory, true},
      {cache + "/to_sub", OpenMode::kReadWrite, Links::kInsideDirectory, true},
      {cache + "/to_outside", OpenMode::kReadWrite, Links::kInsideDirectory, false},
      {cache + "/to_link_out", OpenMode::kReadWrite, Links::kInsideDirectory, false},
      {cache + "/to_outside", OpenMode::kReadWrite, Links::kFollow, true},
      {cache + "/to_file", OpenMode::kReadWrite, Links::kNoFollow, false},
      {dir_ + "/cache_link/to_file", OpenMode::kReadWrite, Links::kInsideDirectory, true},
      {dir_ + "/cache_link/to_outside", OpenMode::kReadWrite, Links::kInsideDirectory, false},
      {cache + "/to_device", OpenMode::kReadOnly, Links::kFollow, false},
      {"/dev/zero", OpenMode::kReadWrite, Links::kFollow, false},
      {cache + "/read_only", OpenMode::kReadWrite, Links::kFollow, false},
      {cache + "/read_only", OpenMode::kReadOnly, Links::kFollow, true},
      {cache + "/sub", OpenMode::kReadOnly, Links::kFollow, false},
  };
  for (const Case& c : cases) {
    OpenError error;
    EXPECT_EQ(env_.OpenWithError(c.path, c.mode, c.links, &error) != nullptr, c.opens) << c.path;
    EXPECT_EQ(error, c.opens ? OpenError::kNone : OpenError::kNoFile) << c.path;
  }
}

// An open that fails for want of file descriptors is a failure, not an
// absent file.
TEST_F(PosixEnvTest, OpenTellsAFailureFromAnAbsentFile) {
  std::ofstream(dir_ + "/file") << "x";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // One open first: the sanitizers' checks of a first call need a
    // descriptor of their own.
    OpenError warm;
    PosixEnv().OpenWithError(dir_ + "/file", OpenMode::kReadOnly, Links::kFollow, &warm);
    struct rlimit limit = {0, 0};
    setrlimit(RLIMIT_NOFILE, &limit);
    OpenError present, absent;
    PosixEnv().OpenWithError(dir_ + "/file", OpenMode::kReadOnly, Links::kFollow, &present);
    PosixEnv().OpenWithError(dir_ + "/missing", OpenMode::kReadOnly, Links::kFollow, &absent);
    _exit(present == OpenError::kFailed && absent == OpenError::kNoFile ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PosixEnvTest, ReadsSeeTheFileAsItWasWhenOpened) {
  const std::string path = dir_ + "/file";
  std::ofstream(path) << "0123456789";
  auto file = env_.Open(path, OpenMode::kReadOnly);
  ASSERT_NE(file, nullptr);
  std::ofstream(path, std::ios::app) << "appended";
  char buf[32];
  EXPECT_EQ(file->ReadAt(0, buf, sizeof buf), 10);
  EXPECT_EQ(file->ReadAt(10, buf, sizeof buf), 0);
  fs::resize_file(path, 4);
  EXPECT_EQ(file->ReadAt(0, buf, sizeof buf), 4);
}

// A path with a zero byte would reach the system only up to that byte:
// every call on one fails and touches nothing.
TEST_F(PosixEnvTest, PathWithAZeroByteNamesNoFile) {
  const std::string precious = dir_ + "/precious";
  std::ofstream(precious) << "keep";
  const std::string path = precious + std::string(1, '\0') + "/smurtz.iad";
  EXPECT_EQ(env_.Open(path, OpenMode::kReadOnly), nullptr);
  EXPECT_EQ(env_.Create(path), nullptr);
  EXPECT_FALSE(env_.CreateProbe(path));
  EXPECT_FALSE(env_.EntryExists(path));
  EXPECT_EQ(env_.ListDirectory(dir_ + std::string(1, '\0')), std::nullopt);
  EXPECT_FALSE(env_.Delete(path));
  EXPECT_EQ(env_.ReadWholeFile(path, 100), std::nullopt);
  EXPECT_FALSE(env_.ReplaceFile(path, "new"));
  EXPECT_EQ(env_.ModificationTime(path), std::nullopt);
  EXPECT_EQ(Read(precious), "keep");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A FIFO as the settings file is not opened for the test whether it may be
// written, which would block until someone read it.
TEST_F(PosixEnvTest, ReplaceFileLeavesAFifoAndDoesNotBlock) {
  const std::string path = dir_ + "/zevro.ini";
  ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
  EXPECT_FALSE(env_.ReplaceFile(path, "[Zevro]\r\n"));
  EXPECT_EQ(env_.ReadWholeFile(path, 100), std::nullopt);
  EXPECT_EQ(fs::status(path).type(), fs::file_type::fifo);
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
