#include "platform/gui/win_help.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gui/help_link.h"
#include "platform/gui/help_viewer.h"
#include "platform/gui/test_hooks.h"
#include "tests/support/files.h"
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
