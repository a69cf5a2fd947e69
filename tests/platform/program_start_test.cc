/*
 * Starts real copies of small helper programs through WinExec and checks the returned code, the
 * files the helpers leave behind, and what /proc says about them. A successful start returns a
 * value above kLaunchErrorLimit, a failed one a small code such as 2 or 5. The started program
 * runs on by itself after the call returns, so its effects are polled for instead of being looked
 * at once. The tests share a fixture that gives them a temporary directory of their own, in which
 * the helpers are copied under the name and mode a case needs.
 */
#include "platform/program_start.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/as_user.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

// Long enough for any start on a loaded machine; only guards against a hang.
constexpr int kPatienceMs = 30000;

// Checks about every 10 ms, up to 3000 times, and once more after the last sleep, so a condition
// met during that sleep still counts. The limit adds up the sleeps and leaves out the time spent
// in `done`.
bool PollUntil(const std::function<bool()>& done) {
  for (int waited = 0; waited < kPatienceMs; waited += 10) {
    if (done()) return true;
    usleep(10000);
  }
  return done();
}

// lstat does not follow links, so a dangling link counts as existing.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The mode is set after the file is made because the umask would otherwise take bits away from it.
void WriteFileWithMode(const std::string& path, const std::string& content, fs::perms mode) {
  WriteFile(path, content);
  fs::permissions(path, mode);
}

// What /proc says about a process: its state letter, parent and session.
struct ProcStat {
  char state = '?';
  int ppid = 0;
  int session = 0;
};
// Gives nothing when the text has no stat line in it, which is how a process that is gone shows. A
// zombie still has its entry, with state Z, until its parent collects it.
std::optional<ProcStat> ReadProcStat(pid_t pid) {
  std::string text = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The program name stands in parentheses and may itself hold spaces or a ')', so the fields are
  // counted from the last ')': state, parent, process group, session.
  size_t paren = text.rfind(')');
  if (paren == std::string::npos) return std::nullopt;
  std::istringstream rest(text.substr(paren + 1));
  ProcStat stat;
  int group = 0;
  if (!(rest >> stat.state >> stat.ppid >> group >> stat.session)) return std::nullopt;
  return stat;
}

class ProgramStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    // Reachable by the unprivileged user of the permission test.
    fs::permissions(dir_, fs::perms(0755));
  }
  // A test may leave a directory without permissions. Each directory gets its owner's bits back
  // before the iterator steps into it, so what lies below can be reached and removed.
  void TearDown() override {
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(dir_, error)) {
      if (entry.is_directory(error)) fs::permissions(entry.path(), fs::perms::owner_all, error);
    }
  }

  // A copy of a stand-in program at `path` below the test directory.
  std::string Copy(const char* standin, const std::string& name, fs::perms mode = fs::perms(0755)) {
    std::string path = dir_ + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file(standin, path, fs::copy_options::overwrite_existing);
    fs::permissions(path, mode);
    return path;
  }

  static uint16_t Start(const std::string& program, const std::vector<std::string>& arguments) {
    return PosixProgramStarter().WinExec(program, arguments, SW_SHOWNORMAL);
  }

  // Must stay above dir_: members are initialised in the order of their declaration, and dir_
  // takes its value from temp_.
  TempDir temp_{"zevlaunch."};
  const std::string dir_ = temp_.path();
};

// The arguments and the program path hold spaces, quotes, newlines and shell syntax, which would
// be split, expanded or run if a shell or a joined command line came in between.
TEST_F(ProgramStartTest, ArgumentsArriveAsSeparateParts) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"dir with space/re'c;ord \"x\"",
       {"C:\\my dir\\result.htm", "\"quoted\" and 'single'", "a; false && echo | y", "",
        "$HOME `id` $(id) *", "two\nlines", "--headless", "-c"}},
      {"bare", {}},
  };
  for (const Case& c : cases) {
    std::string program = Copy(ZEVRO_LAUNCH_RECORDER, c.name);
    EXPECT_GT(Start(program, c.arguments), kLaunchErrorLimit) << c.name;
    ASSERT_TRUE(PollUntil([&] { return Exists(program + ".args"); })) << c.name;
    std::string expected;
    // A NUL ends every argument, so an empty one still shows: "a" and "" give "a\0\0". No
    // arguments at all give an empty record.
    for (const std::string& argument : c.arguments) expected += argument + '\0';
    EXPECT_EQ(ReadFile(program + ".args"), expected) << c.name;
  }
}

// The codes seen here are 2 for a missing file, 3 for a path that cannot be followed, 5 for access
// denied, 8 for arguments too large and 11 for something that is no program. On Linux with 4 KiB
// pages a single argument may take 131072 bytes, so the one of 200000 fails in exec although the
// program itself is fine.
TEST_F(ProgramStartTest, FailedStartsGiveTheirCodes) {
  struct Case {
    const char* what;
    std::function<std::string()> make;  // the program path to start
    uint16_t code;
    std::vector<std::string> arguments = {};
  };
  const std::string d = dir_;
  const Case cases[] = {
      {"missing file", [&] { return d + "/nothing"; }, 2},
      {"empty path", [] { return std::string(); }, 2},
      {"dangling link",
       [&] {
         fs::create_symlink(d + "/gone", d + "/dangling");
         return d + "/dangling";
       },
       2},
      // The file exists; only the exec in the child can tell what is missing.
      {"missing interpreter",
       [&] {
         WriteFileWithMode(d + "/script", "#!/nonexistent/interpreter\n", fs::perms(0755));
         return d + "/script";
       },
       2},
      {"missing directory", [&] { return d + "/no/such/program"; }, 3},
      {"file as directory",
       [&] {
         WriteFileWithMode(d + "/plain", "", fs::perms(0644));
         return d + "/plain/program";
       },
       3},
      {"link loop",
       [&] {
         fs::create_symlink(d + "/loop2", d + "/loop1");
         fs::create_symlink(d + "/loop1", d + "/loop2");
         return d + "/loop1";
       },
       3},
      // No execute bit at all stops root too.
      {"no execute bit", [&] { return Copy(ZEVRO_LAUNCH_RECORDER, "noexec", fs::perms(0644)); }, 5},
      {"directory",
       [&] {
         fs::create_directory(d + "/subdir");
         return d + "/subdir";
       },
       11},
      {"fifo",
       [&] {
         mkfifo((d + "/fifo").c_str(), 0755);
         return d + "/fifo";
       },
       11},
      // Run by a shell this would succeed; exec alone refuses it.
      {"text with execute bit",
       [&] {
         WriteFileWithMode(d + "/text", "touch " + d + "/ran\n", fs::perms(0755));
         return d + "/text";
       },
       11},
      {"argument beyond the exec limit",
       [&] { return Copy(ZEVRO_LAUNCH_RECORDER, "big"); },
       8,
       {std::string(200000, 'x')}},
  };
  // `make` runs just before its start, so each case sets up its own files in the shared directory.
  for (const Case& c : cases) {
    std::string program = c.make();
    EXPECT_EQ(Start(program, c.arguments), c.code) << c.what << ": " << program;
  }
  EXPECT_FALSE(Exists(d + "/big.args"));
}

// Root passes directory permissions by, so the starts run as an unprivileged user. `locked` loses
// its permissions only after the copy is in it, as the copy could not be made afterwards.
TEST_F(ProgramStartTest, UnreachableDirectoryIsAccessDeniedForAnOrdinaryUser) {
  std::string locked = Copy(ZEVRO_LAUNCH_RECORDER, "locked/program");
  fs::permissions(dir_ + "/locked", fs::perms::none);
  std::string open = Copy(ZEVRO_LAUNCH_RECORDER, "open");
  fs::permissions(dir_, fs::perms::all);  // the record of `open` goes here
  // The same user can start a reachable program, so the refusal is the
  // directory's; 100 marks a check that proved nothing.
  int result = RunAsUnprivileged([&] {
    uint16_t open_code = Start(open, {});
    uint16_t locked_code = Start(locked, {});
    return open_code > kLaunchErrorLimit ? int{locked_code} : 100;
  });
  EXPECT_EQ(result, 5);
  EXPECT_TRUE(PollUntil([&] { return Exists(open + ".args"); }));
}

TEST_F(ProgramStartTest, StartedProgramIsReapedAndOtherChildrenKeepTheirStatus) {
  std::string waiter = Copy(ZEVRO_LAUNCH_WAITER, "waiter");
  std::string go = dir_ + "/go";
  ASSERT_GT(Start(waiter, {go}), kLaunchErrorLimit);
  ASSERT_TRUE(PollUntil([&] { return Exists(go + ".pid"); }));
  pid_t pid = std::stoi(ReadFile(go + ".pid"));
  std::optional<ProcStat> running = ReadProcStat(pid);
  ASSERT_TRUE(running.has_value());
  EXPECT_NE(running->state, 'Z');
  EXPECT_EQ(running->ppid, getpid());  // ours, so only we can reap it
  EXPECT_EQ(running->session, pid);    // in a session of its own

  // A child of our own that has ended, whose status is ours to collect.
  pid_t mine = fork();
  ASSERT_GE(mine, 0);
  if (mine == 0) _exit(7);
  // Waiting for state Z makes sure this child has ended, and is there to be collected by a
  // careless wait for any child, before the waiter ends.
  ASSERT_TRUE(PollUntil([&] {
    std::optional<ProcStat> s = ReadProcStat(mine);
    return s && s->state == 'Z';
  }));

  // The waiter was given this path; creating the file lets it end.
  WriteFileWithMode(go, "", fs::perms(0644));
  // Ending is not enough here: the entry in /proc goes away only when the zombie has been reaped.
  EXPECT_TRUE(PollUntil([&] { return !ReadProcStat(pid).has_value(); }))
      << "the ended program stays as " << ReadProcStat(pid).value_or(ProcStat{}).state;

  int status = 0;
  // WNOHANG returns at once. Had the starter collected this child too, waitpid would give -1 and
  // the exit status 7 would be lost.
  EXPECT_EQ(waitpid(mine, &status, WNOHANG), mine);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}

TEST_F(ProgramStartTest, NoDescriptorOfOursReachesTheProgram) {
  int leaked = open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  // Also catches a failed open, which gives -1. A number from 0 to 2 would pass for a standard
  // stream in the check below.
  ASSERT_GE(leaked, 3);
  std::string program = Copy(ZEVRO_LAUNCH_RECORDER, "fds");
  EXPECT_GT(Start(program, {}), kLaunchErrorLimit);
  // Closed only after the start, so that all three are open when the child is made.
  close(leaked);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  ASSERT_TRUE(PollUntil([&] { return Exists(program + ".args"); }));
  std::istringstream fds(ReadFile(program + ".args.fds"));
  for (int fd; fds >> fd;) EXPECT_LT(fd, 3) << "descriptor " << fd << " reached the program";
}

}  // namespace
}  // namespace zevro
