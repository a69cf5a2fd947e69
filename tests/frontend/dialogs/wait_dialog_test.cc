// The wait dialog "PLEASEWAIT" on its own, its ticks driven directly: the
// template, the timer, the dots, and the ways it ends.
#include "frontend/dialogs/wait_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frontend/resources/resource_ids.h"
#include "platform/gui/dialog_items.h"
#include "tests/support/scan_fixture.h"
#include "tests/support/template_expectations.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

using WaitDialogTest = ScanTest;

// Delivers a timer message straight to the dialog, so that a test decides when a tick happens and
// need not wait for the real timer.
void Tick(TWindow& dialog) {
  TMessage msg{WM_TIMER, kWaitTimerId, 0, 0};
  dialog.Dispatch(msg);
}

// The limit of 16 is well above the five dots shown at most, so a sixth dot would be noticed.
std::string Dots(TWindow& dialog) { return GetDlgItemText(dialog, kWaitDotsText, 16); }

TEST_F(WaitDialogTest, SetupMakesTheTemplateAndTimer15AndLeavesTheMarkerAlone) {
  RecordingStarter starter;
  TCacheWindow& window = StartWith(&starter);
  TWaitDialog dialog(&window, kPleaseWaitTemplate);
  ASSERT_TRUE(dialog.Create());
  QWidget* widget = WidgetOf(dialog);
  EXPECT_EQ(widget->windowTitle(), "Zevro 1.0");
  DialogBaseUnits units = BaseUnitsOf(widget->font());
  EXPECT_EQ(widget->size(), QSize(PxX(units, 172), PxY(units, 50)));
  const ControlExpectation kPleaseWait[] = {
      {102, Kind::kText, "Even geduld graag", -2, 28, 94, 10, false},
      {101, Kind::kText, "\"Zevro\" onderzoekt de cache", 0, 12, 174, 10, false},
      {103, Kind::kText, ".", 93, 28, 78, 10, false},
  };
  ExpectControls(dialog, kPleaseWait);
  EXPECT_TRUE(qobject_cast<QLabel*>(GetDlgItem(dialog, 102))->alignment() & Qt::AlignRight);
  EXPECT_TRUE(qobject_cast<QLabel*>(GetDlgItem(dialog, 101))->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(qobject_cast<QLabel*>(GetDlgItem(dialog, 103))->alignment() & Qt::AlignLeft);
  EXPECT_TRUE(widget->findChildren<QPushButton*>().isEmpty());

  EXPECT_EQ(dialog.BusyMarkerPath(), marker_path());
  EXPECT_EQ(dialog.DotCount(), 1);
  // The timer exists from the creation of the dialog until Destroy, which must remove it so that
  // no tick is sent for a dialog that is gone.
  EXPECT_EQ(dialog.impl().timers.count(kWaitTimerId), 1u);
  // The command made the marker before the start; the set-up does not.
  EXPECT_FALSE(fs::exists(marker_path()));

  dialog.Destroy();
  EXPECT_TRUE(dialog.impl().timers.empty());
}

TEST_F(WaitDialogTest, SevenTicksShowTheDotsWrappingFromFiveToOne) {
  RecordingStarter starter;
  TCacheWindow& window = StartWith(&starter);
  // Without the marker the first tick would end the wait.
  dir_.Write("zevro.pro", "");
  TWaitDialog dialog(&window, kPleaseWaitTemplate);
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(Dots(dialog), ".");
  std::vector<std::string> shown;
  for (int i = 0; i < 7; ++i) {
    Tick(dialog);
    shown.push_back(Dots(dialog));
  }
  // The first tick shows one dot again, because a tick draws the present count and then raises it.
  // The fifth tick draws five dots and sets the count back to one, so the sixth draws "." and the
  // seventh "..".
  EXPECT_EQ(shown, (std::vector<std::string>{".", "..", "...", "....", ".....", ".", ".."}));
  EXPECT_TRUE(dialog.HasWindow());
  dialog.Destroy();
}

// The end code tells the caller how the wait ended: 1 when a tick finds the marker gone, 2 when
// the user stops it by Escape or the close box.
TEST_F(WaitDialogTest, EndsWithOneWhenTheMarkerIsGoneAndWithTwoByTheUser) {
  struct Case {
    const char* name;
    bool with_marker;
    std::function<void(TDialog&)> act;
    int code;
    const char* dots;  // shown when it ended
  };
  // The second case captures this string by reference, so it is declared before the table and
  // lives as long as it.
  const std::string marker = marker_path();
  const Case cases[] = {
      {"marker gone at the first tick", false, [](TDialog& d) { Tick(d); }, 1, "."},
      {"marker deleted during the wait", true,
       [&marker](TDialog& d) {
         Tick(d);
         Tick(d);
         EXPECT_TRUE(d.IsRunning());
         // Two ticks have drawn "." and "..". The third finds the marker gone but draws "..."
         // before it ends the dialog, which is why three dots are expected.
         fs::remove(marker);
         Tick(d);  // ends, and still shows its dots
       },
       1, "..."},
      {"Escape", true,
       [](TDialog& d) {
         Tick(d);
         SendKey(d, VK_ESCAPE);
       },
       2, "."},
      {"close box", true,
       [](TDialog& d) {
         Tick(d);
         SendCloseBox(d);
       },
       2, "."},
  };
  RecordingStarter starter;
  TCacheWindow& window = StartWith(&starter);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases ended by the user leave the marker in place, so it is removed here and made again
    // only where the case wants it.
    fs::remove(marker_path());
    if (c.with_marker) dir_.Write("zevro.pro", "");
    std::string dots;
    bool ended_by_act = false;
    // The hook acts while ExecDialog is running the dialog. The state and the dots are copied
    // inside it, because the test keeps no pointer to the dialog for use afterwards.
    SetExecDialogHook([&](TDialog& d) {
      c.act(d);
      ended_by_act = !d.IsRunning();
      dots = Dots(d);
    });
    EXPECT_EQ(app_->ExecDialog(new TWaitDialog(&window, kPleaseWaitTemplate)), c.code);
    // Shows that the action itself ended the dialog, and not something that happened after the
    // hook returned.
    EXPECT_TRUE(ended_by_act);
    EXPECT_EQ(dots, c.dots);
    // The user's end leaves the marker to the scanner.
    if (c.code == 2) {
      EXPECT_TRUE(fs::exists(marker_path()));
    }
  }
}

}  // namespace
}  // namespace zevro
