#include "platform/gui/win_help.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/help_link.h"
#include "platform/gui/help_viewer.h"
#include "platform/module_path.h"
#include "tests/support/as_user.h"
#include "tests/support/files.h"
#include "tests/support/gui_input.h"
#include "tests/support/help_viewers.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace zevro {
namespace {

// The viewer as a program of its own: WinHelp starts it by its path with
// the help file as its argument; while it is open, WinHelp brings it up
// instead of starting another; HELP_QUIT closes it.
TEST(WinHelpTest, ViewerRunsOnItsOwnAndIsStartedOnlyOnce) {
  const TempDir temp("zevro_help_");
  std::filesystem::path dir = temp.path();
  // A name with a space and a quote reaches the viewer as one argument.
  std::string file = (dir / "zevro hulp\"$1.hlp").string();
  std::ofstream(file) << "<html><head><title>Hulp</title></head><body>Hulp</body></html>";
  ASSERT_TRUE(WinHelp(nullptr, file, HELP_INDEX, 0));
  ASSERT_TRUE(PumpMessagesUntil([&] { return HelpViewersOf(file).size() == 1; }, 30000));
  const pid_t viewer = HelpViewersOf(file)[0];
  // Open, it is asked to come up; no program is started. The stand-in
  // named as the viewer would write a record if it were.
  const std::string standin = (dir / "viewer").string();
  std::filesystem::copy_file(ZEVRO_LAUNCH_RECORDER, standin);
  SetHelpViewerProgram(standin);
  ASSERT_TRUE(PumpMessagesUntil([&] { return SendHelpRequest(file, kHelpShow); }, 30000))
      << "the viewer does not listen";
  EXPECT_TRUE(WinHelp(nullptr, file, HELP_INDEX, 0));
  EXPECT_EQ(HelpViewersOf(file), std::vector<pid_t>{viewer});

  EXPECT_TRUE(WinHelp(nullptr, file, HELP_QUIT, 0));
  EXPECT_TRUE(PumpMessagesUntil([&] { return HelpViewersOf(file).empty(); }, 30000));
  EXPECT_FALSE(std::filesystem::exists(standin + ".args")) << "a second viewer was started";
  // None open: the next call starts the program, with the file as its one
  // argument.
  EXPECT_TRUE(WinHelp(nullptr, file, HELP_INDEX, 0));
  EXPECT_TRUE(PumpMessagesUntil([&] { return std::filesystem::exists(standin + ".args"); }, 30000));
  EXPECT_EQ(ReadFile(standin + ".args"), file + '\0');
  SetHelpViewerProgram("");
  KillHelpViewersOf(file);
}

// A viewer that has taken the request to close takes no other, though its
// process may live on for a while: a Help pressed then must find no viewer
// (and start a new one) instead of asking one that goes away. strace holds
// the viewer's exit back for seconds, so the test sees that while.
TEST(WinHelpTest, AViewerThatIsEndingTakesNoRequest) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const TempDir temp("zevro_help_");
  const std::filesystem::path dir = temp.path();
  const std::string file = (dir / "zevro.hlp").string();
  std::ofstream(file) << "<html><head><title>Hulp</title></head><body>Hulp</body></html>";
  // The viewer beside the test program, its exit held back by 5 seconds. The
  // leak checker does not work under ptrace.
  const std::string viewer_path =
      (std::filesystem::path(ModuleFileName()).parent_path() / "zevhelp").string();
  const std::string wrapper = (dir / "slow-zevhelp").string();
  std::ofstream(wrapper)
      << "#!/bin/sh\nASAN_OPTIONS=detect_leaks=0 exec strace -f -qq --seccomp-bpf -o /dev/null "
         "-e trace=exit_group -e inject=exit_group:delay_enter=5000000 '"
      << viewer_path << "' \"$@\"\n";
  std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
  SetHelpViewerProgram(wrapper);
  ASSERT_TRUE(WinHelp(nullptr, file, HELP_INDEX, 0));
  ASSERT_TRUE(PumpMessagesUntil([&] { return HelpViewersOf(file).size() == 1; }, 30000));
  const pid_t viewer = HelpViewersOf(file)[0];
  ASSERT_TRUE(PumpMessagesUntil([&] { return SendHelpRequest(file, kHelpShow); }, 30000))
      << "the viewer does not listen";

  EXPECT_TRUE(WinHelp(nullptr, file, HELP_QUIT, 0));
  // Held at the entry of its exit (system call 231, exit_group), the process
  // still lives and holds every file it had.
  auto ending = [&] {
    std::ifstream in("/proc/" + std::to_string(viewer) + "/syscall");
    std::string call;
    return in >> call && call == "231";
  };
  ASSERT_TRUE(PumpMessagesUntil(ending, 30000)) << "the viewer did not end";
  EXPECT_EQ(HelpViewersOf(file), std::vector<pid_t>{viewer});
  EXPECT_FALSE(SendHelpRequest(file, kHelpShow)) << "the ending viewer still took a request";
  SetHelpViewerProgram("");
  KillHelpViewersOf(file);
}

// Another local user's listener, started through setpriv as uid 65534 from
// a copy of help_squatter that it may run; it tells of every connection.
class Squatter {
 public:
  Squatter(const std::filesystem::path& dir, const std::string& kind, const std::string& name) {
    const std::filesystem::path program = dir / "help_squatter";
    std::error_code ignored;
    std::filesystem::copy_file(ZEVRO_HELP_SQUATTER, program, ignored);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    const std::string uid = std::to_string(kNobodyUid);
    std::vector<std::string> args = {"setpriv",        "--reuid", uid,  "--regid", uid,
                                     "--clear-groups", program,   kind, name};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "setpriv", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
    ready_ = ReadUntil([&] { return lines_.find("ready\n") != std::string::npos; });
  }
  ~Squatter() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  bool ready() const { return ready_; }
  // The connections it has told of, once it has told of at least `least`.
  int Connections(int least) {
    ReadUntil([&] { return Count() >= least; });
    return Count();
  }

 private:
  int Count() const {
    int n = 0;
    for (size_t at = 0; (at = lines_.find("connection\n", at)) != std::string::npos; ++at) ++n;
    return n;
  }
  bool ReadUntil(const std::function<bool()>& done) {
    pollfd wait{out_, POLLIN, 0};
    char buf[256];
    while (!done() && out_ >= 0 && poll(&wait, 1, 30000) == 1) {
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) break;
      lines_.append(buf, static_cast<size_t>(n));
    }
    return done();
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::string lines_;
  bool ready_ = false;
};

// Connects to the abstract socket `name` once, as any program may.
bool ConnectAbstract(const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool connected =
      connect(fd, reinterpret_cast<const sockaddr*>(&address),
              static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0;
  close(fd);
  return connected;
}

// Whether the process has ended, its files closed: gone, or a zombie. (Its
// command line reads empty earlier, while it still listens.)
bool HasEnded(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return true;
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' ||
         stat[close + 2] == 'X';
}

// Sets an environment variable for the life of the object (unset: nullopt).
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedVariable() { Set(old_); }

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

// Another user binds the abstract name that viewers listened under before
// and makes the fallback directory in the temporary directory first, with a
// socket of its own under the viewer's name. No request ever reaches either
// of its sockets, and nothing is made in its directory: the viewer listens
// in $XDG_RUNTIME_DIR/zevro, or, without it, in a fallback directory that is
// its user's own; with the fallback taken, help still shows (a new viewer
// each time). A socket left by a viewer that was killed is replaced.
TEST(WinHelpTest, NoOtherUserReachesOrTakesTheViewersName) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a listener as another user";
  TempDir temp("zevro_help_");
  const std::filesystem::path dir = temp.path();
  std::filesystem::permissions(dir, std::filesystem::perms::all);
  const std::string file = (dir / "zevro.hlp").string();
  std::ofstream(file) << "<html><head><title>Hulp</title></head><body>Hulp</body></html>";
  const HelpViewersEnded ended(file);
  const std::string name = HelpSocketName(file);
  const std::string old_name = "zevro-help/0/" + name.substr(std::string("help-").size());
  Squatter old(dir, "abstract", old_name);
  ASSERT_TRUE(old.ready()) << "setpriv could not start the listener as uid " << kNobodyUid;
  const std::filesystem::path taken = dir / "taken";
  std::filesystem::create_directory(taken);
  std::filesystem::permissions(taken, std::filesystem::perms::all);
  const std::filesystem::path taken_fallback = taken / "zevro-0";
  Squatter fallback(dir, "socket", (taken_fallback / name).string());
  ASSERT_TRUE(fallback.ready());
  const std::filesystem::path runtime = dir / "run";
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  const std::filesystem::path free_tmp = dir / "tmp";
  std::filesystem::create_directory(free_tmp);

  struct Case {
    const char* what;
    std::optional<std::string> runtime_dir;
    std::string tmpdir;
    std::optional<std::filesystem::path> listens_in;  // nullopt: no viewer listens
  } cases[] = {
      {"$XDG_RUNTIME_DIR", runtime.string(), taken.string(), runtime / "zevro"},
      {"no $XDG_RUNTIME_DIR, the fallback taken", std::nullopt, taken.string(), std::nullopt},
      {"a $XDG_RUNTIME_DIR others may enter, the fallback taken", dir.string(), taken.string(),
       std::nullopt},
      {"no $XDG_RUNTIME_DIR, the fallback free", std::nullopt, free_tmp.string(),
       free_tmp / "zevro-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedVariable runtime_dir("XDG_RUNTIME_DIR", c.runtime_dir);
    ScopedVariable tmpdir("TMPDIR", c.tmpdir);
    ASSERT_TRUE(WinHelp(nullptr, file, HELP_INDEX, 0));
    ASSERT_TRUE(PumpMessagesUntil([&] { return !HelpViewersOf(file).empty(); }, 30000));
    if (c.listens_in) {
      // Listening in its own directory, of mode 0700; a second Help brings
      // it up.
      ASSERT_TRUE(PumpMessagesUntil([&] { return SendHelpRequest(file, kHelpShow); }, 30000));
      EXPECT_TRUE(std::filesystem::is_socket(*c.listens_in / name));
      EXPECT_EQ(std::filesystem::status(*c.listens_in).permissions(),
                std::filesystem::perms::owner_all);
      EXPECT_TRUE(WinHelp(nullptr, file, HELP_INDEX, 0));
      EXPECT_EQ(HelpViewersOf(file).size(), 1u);
      // A viewer that dies leaves its socket; the next one replaces it.
      const std::vector<pid_t> killed = HelpViewersOf(file);
      for (pid_t pid : killed) kill(pid, SIGKILL);
      ASSERT_TRUE(PumpMessagesUntil(
          [&] { return std::all_of(killed.begin(), killed.end(), HasEnded); }, 30000));
      EXPECT_TRUE(std::filesystem::is_socket(*c.listens_in / name));
      ASSERT_TRUE(WinHelp(nullptr, file, HELP_INDEX, 0));
      ASSERT_TRUE(PumpMessagesUntil([&] { return SendHelpRequest(file, kHelpShow); }, 30000));
      EXPECT_EQ(HelpViewersOf(file).size(), 1u);
    } else {
      EXPECT_FALSE(SendHelpRequest(file, kHelpShow));
    }
    EXPECT_TRUE(WinHelp(nullptr, file, HELP_QUIT, 0) == c.listens_in.has_value());
    const std::vector<pid_t> left = HelpViewersOf(file);
    KillHelpViewersOf(file);
    ASSERT_TRUE(
        PumpMessagesUntil([&] { return std::all_of(left.begin(), left.end(), HasEnded); }, 30000));
  }
  // Only the test's own probes reached the other user's sockets, and its
  // directory holds its socket alone.
  ASSERT_TRUE(ConnectAbstract(old_name));
  EXPECT_EQ(old.Connections(1), 1);
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(taken_fallback)) {
    entries.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(entries, std::vector<std::string>{name});
  EXPECT_EQ(fallback.Connections(0), 0);
}

TEST(WinHelpTest, HookReceivesTheCall) {
  WinHelpRecord seen;
  SetWinHelpHook([&](const WinHelpRecord& r) {
    seen = r;
    return true;
  });
  EXPECT_TRUE(WinHelp(nullptr, "/p/zevro.hlp", HELP_INDEX, 0));
  SetWinHelpHook({});
  EXPECT_EQ(seen.help_file, "/p/zevro.hlp");
  EXPECT_EQ(seen.command, HELP_INDEX);
  EXPECT_TRUE(HelpViewersOf("/p/zevro.hlp").empty());
}

}  // namespace
}  // namespace zevro
