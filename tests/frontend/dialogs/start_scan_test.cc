// "&Begin onderzoek" with a real start of a stand-in scanner copied into the
// program directory: the marker is made before the start, truncated when an
// earlier run left it, and waited for; the user's end of the wait leaves the
// scanner running.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "frontend/resources/resource_ids.h"
#include "tests/support/scan_fixture.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

using StartScanTest = ScanTest;

void Tick(TWindow& dialog) {
  TMessage msg{WM_TIMER, 15, 0, 0};
  dialog.Dispatch(msg);
}

TEST_F(StartScanTest, LeftoverMarkerIsTruncatedAndWaitedForUntilTheScannerDeletesIt) {
  dir_.Write("zevro.pro", "van een eerdere run");
  CopyProgram(ZEVRO_LAUNCH_MARKER_REMOVER, "zevscan");
  Configure("");
  TCacheWindow& window = StartWith(nullptr);
  StandIn scanner(scanner_path());
  bool ended_by_itself = false;
  int code = 0;
  WatchDialogs([&](TDialog& d) {
    ASSERT_TRUE(scanner.WaitStarted());
    EXPECT_EQ(fs::file_size(marker_path()), 0u);
    Tick(d);
    Tick(d);
    EXPECT_TRUE(d.IsRunning()) << "ended while the marker was there";
    scanner.Release();
    // The real timer's next tick after the deletion ends the wait.
    ended_by_itself = PumpMessagesUntil([&] { return !d.IsRunning(); }, 60000);
    code = EndCodeOf(d);
  });
  ASSERT_TRUE(ClickDlgItem(window, kStartScanButton));
  EXPECT_EQ(dialogs_, std::vector<std::string>{"PLEASEWAIT"});
  EXPECT_TRUE(ended_by_itself);
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(fs::exists(marker_path()));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(StartScanTest, UserEndsTheWaitAndTheScannerRunsOn) {
  struct Case {
    const char* name;
    std::function<void(TDialog&)> end;
  };
  const Case cases[] = {
      {"Escape", [](TDialog& d) { SendKey(d, VK_ESCAPE); }},
      {"close box", [](TDialog& d) { SendCloseBox(d); }},
  };
  CopyProgram(ZEVRO_LAUNCH_MARKER_REMOVER, "zevscan");
  Configure("");
  TCacheWindow& window = StartWith(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(scanner_path() + ".go");
    fs::remove(scanner_path() + ".go.pid");
    StandIn scanner(scanner_path());
    int code = 0;
    WatchDialogs([&](TDialog& d) {
      ASSERT_TRUE(scanner.WaitStarted());
      c.end(d);
      EXPECT_FALSE(d.IsRunning());
      code = EndCodeOf(d);
    });
    ASSERT_TRUE(ClickDlgItem(window, kStartScanButton));
    EXPECT_EQ(code, 2);
    // The wait is over; the scanner still runs and its marker stays.
    EXPECT_TRUE(scanner.Running());
    EXPECT_TRUE(fs::exists(marker_path()));
    // It finishes later with its last step, the marker's deletion.
    scanner.Release();
    EXPECT_TRUE(PumpMessagesUntil([&] { return !fs::exists(marker_path()); }, 60000));
  }
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
}  // namespace zevro
