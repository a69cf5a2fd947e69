// The one message box of the built zevscan, "Geen Cache gevonden !": the
// scanner links no Qt and has the box shown by zevmsgbox from its program
// directory. Where a display answers the box is shown and the scanner waits
// for the user; its text goes to standard error once in every case, after a
// line naming the cache index looked for. The scanner never aborts and ends
// with status 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_dir.h"
#include "tests/support/x11_display.h"

extern char** environ;

namespace zevro {
namespace {

namespace fs = std::filesystem;

constexpr char kBoxOnStderr[] =
    "zevscan: /nonexistent/cache/fat.db is er niet of kan niet worden gelezen.\n"
    "Zevro 1.0: Geen Cache gevonden !\nZevro instellen aub.\n";
// A sanitizer build's leak check would turn the box program's end into a
// failure of its own.
constexpr char kNoLeakCheck[] = "ASAN_OPTIONS=detect_leaks=0";

// The output of a shell command.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    pclose(pipe);
  }
  return out;
}

class ZevscanBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(ZEVMSGBOX_PATH, Prog("zevmsgbox"));
    WriteFile(Prog("zevro.pro"), "");
  }
  fs::path Prog(const char* name) const { return dir_.program_dir() / name; }

  void ExpectNothingWritten() {
    EXPECT_FALSE(fs::exists(Prog("result.htm")));
    EXPECT_FALSE(fs::exists(Prog("zevro.dat")));
    EXPECT_TRUE(fs::exists(Prog("zevro.pro")));
  }

  TempProgramDir dir_{ZEVSCAN_PATH};
};

TEST_F(ZevscanBoxTest, ScannerLinksNoQt) {
  const std::string libraries = Output("ldd '" + std::string(ZEVSCAN_PATH) + "'");
  ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  EXPECT_EQ(libraries.find("libQt"), std::string::npos) << libraries;
}

// No box can be shown: the text on standard error, once, and status 1.
TEST_F(ZevscanBoxTest, WithoutAnAnsweringDisplayTheBoxGoesToStandardError) {
  const std::string dead_display = "DISPLAY=:" + std::to_string(UnusedDisplay());
  const fs::path runtime = dir_.root() / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  const std::string stale_wayland =
      "WAYLAND_DISPLAY=zevro-none XDG_RUNTIME_DIR='" + runtime.string() + "'";
  struct Case {
    const char* what;
    std::string environment;
    std::string box_program;  // replaces zevmsgbox; "-" removes it
  } cases[] = {
      {"no display", "", ""},
      {"a display nobody answers", dead_display, ""},
      {"a stale Wayland display", stale_wayland, ""},
      {"no box program", dead_display, "-"},
      {"a box program that fails", dead_display, "#!/bin/sh\nexit 3\n"},
      {"a box program that aborts", dead_display, "#!/bin/sh\nkill -ABRT $$\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.box_program == "-") {
      fs::remove(Prog("zevmsgbox"));
    } else if (!c.box_program.empty()) {
      fs::remove(Prog("zevmsgbox"));
      WriteFile(Prog("zevmsgbox"), c.box_program);
      fs::permissions(Prog("zevmsgbox"), fs::perms::owner_all);
    }
    EXPECT_EQ(dir_.Run("/nonexistent", std::string("env ") + kNoLeakCheck + " " + c.environment),
              1);
    EXPECT_EQ(dir_.stderr_text(), kBoxOnStderr);
    ExpectNothingWritten();
  }
}

// A virtual X server, started for one test on a display number it picks.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    std::string fd = "3";
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd,          "-screen",
                                     "0",    "800x600x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char c;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // ":N", or empty when no server could be started.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// On a display that answers the box is shown, the scanner waits until the
// user presses Enter on it, and the text is on standard error already while
// the box is up.
TEST_F(ZevscanBoxTest, OnADisplayTheBoxIsShownUntilTheUserAnswers) {
  VirtualDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "no Xvfb here";
  const std::string x = "export DISPLAY=" + display.name() + "; ";

  const fs::path err = dir_.root() / "box-stderr";
  std::vector<std::string> env = {"DISPLAY=" + display.name(), kNoLeakCheck};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
        entry.rfind("ASAN_OPTIONS=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0) {
      env.push_back(entry);
    }
  }
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = dir_.program().string(), arg = "/nonexistent";
  char* argv[] = {program.data(), arg.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t scanner = -1;
  ASSERT_EQ(posix_spawn(&scanner, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);

  // The box's window, once it is up.
  std::string window;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (window.empty() && std::chrono::steady_clock::now() < deadline) {
    window = Output(x + "xdotool search --onlyvisible --name 'Zevro 1.0' 2>/dev/null | head -1");
    if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(window.empty()) << "no box appeared";
  int status = 0;
  EXPECT_EQ(waitpid(scanner, &status, WNOHANG), 0) << "the scanner did not wait for the box";
  EXPECT_EQ(ReadFile(err), kBoxOnStderr);

  // The pointer into the box gives it the keyboard (there is no window
  // manager); Enter presses its OK button.
  window.pop_back();  // the line end
  ASSERT_EQ(std::system((x + "eval $(xdotool getwindowgeometry --shell " + window +
                         ") && xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) && "
                         "xdotool key Return")
                            .c_str()),
            0);
  ASSERT_EQ(waitpid(scanner, &status, 0), scanner);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadFile(err), kBoxOnStderr);
  ExpectNothingWritten();
}

}  // namespace
}  // namespace zevro
