#include "platform/gui/win_help.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gui/help_link.h"
#include "platform/gui/help_viewer.h"
#include "platform/module_path.h"
#include "tests/support/files.h"
#include "tests/support/gui_input.h"
#include "tests/support/help_viewers.h"
#include "tests/support/temp_dir.h"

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
