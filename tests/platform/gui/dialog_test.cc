// Dialogs of the layer: templates laid out in dialog units, the modal run
// and its endings, the response tables, timers, painting and the dialog
// item messages.
#include "platform/gui/dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/application.h"
#include "platform/gui/dialog_items.h"
#include "platform/gui/paint.h"
#include "platform/gui/qt_bridge.h"
#include "platform/gui/timer.h"
#include "tests/support/gui_input.h"
#include "tests/support/template_expectations.h"

namespace zevro {
namespace {

// clang-format off
constexpr ControlTemplate kTestControls[] = {
    {1, ControlClass::kButton, "&Ok", 10, 70, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {2, ControlClass::kButton, "&Cancel", 60, 70, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
    {10, ControlClass::kEdit, "", 10, 10, 100, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP},
    {11, ControlClass::kButton, "&Box", 10, 30, 60, 10, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
    {12, ControlClass::kButton, "Hidden", 80, 30, 60, 10, WS_CHILD | WS_DISABLED | BS_AUTOCHECKBOX},
    {13, ControlClass::kStatic, "<b>plain</b>", -2, 45, 50, 8, WS_CHILD | WS_VISIBLE | SS_RIGHT},
    {14, ControlClass::kButton, "", -4, 60, 130, 30, WS_CHILD | WS_VISIBLE | BS_GROUPBOX},
    {20, ControlClass::kButton, "Other", 110, 70, 20, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
};
// The controls above hang on this one template. Tests ask for it as "testdialog" as well as
// "TESTDIALOG", so the lookup by name must stay blind to case.
constexpr DialogTemplate kTestDialog{
    "TESTDIALOG", "", "Test caption", 5, 6, 140, 90,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, kTestControls,
    // clang-format on
};

// Each test gets its own application and a fresh registration of the same template, so registering
// a name again has to be accepted.
class LayerTest : public testing::Test {
 protected:
  void SetUp() override { RegisterDialogTemplate(kTestDialog); }
  // The hooks capture locals of the test by reference, so none may stay set once the test body has
  // returned.
  void TearDown() override { SetExecDialogHook({}); }

  // Members are initialised in this order and destroyed in reverse, so the argument count and
  // strings are ready before app_ takes them and outlive it.
  int argc_ = 1;
  char name_[8] = "test";
  char* argv_[2] = {name_, nullptr};
  TApplication app_{"TEST", argc_, argv_};
};

// Counts its responses, answers CanClose as told and notes its destruction.
class ProbeDialog : public TDialog {
 public:
  // The log belongs to the caller and must outlive the dialog, because even the destructor writes
  // to it.
  ProbeDialog(std::vector<std::string>* log, bool can_close = true)
      : TDialog(nullptr, "testdialog"), log_(log), can_close_(can_close) {
    BindCommand(20, &ProbeDialog::Other);
  }
  // This entry lets a test see that ExecDialog has deleted the dialog handed to it by the time it
  // returns.
  ~ProbeDialog() override { log_->push_back("freed"); }
  void SetupWindow() override {
    TDialog::SetupWindow();
    log_->push_back("setup");
  }
  bool CanClose() override {
    // Noted before the answer is given, so a refused close leaves its trace too.
    log_->push_back("canclose");
    return can_close_;
  }
  void WMDestroy(RTMessage msg) override {
    log_->push_back("destroy");
    TDialog::WMDestroy(msg);
  }
  // For a command, WParam carries the id of the control: a click on control 20 logs "other 20".
  void Other(RTMessage msg) { log_->push_back("other " + std::to_string(msg.WParam)); }

  std::vector<std::string>* log_;
  bool can_close_;
};

TEST_F(LayerTest, ControlsArePlacedInDialogUnitsWithTheirFlags) {
  std::vector<std::string> log;
  ProbeDialog dialog(&log);
  ASSERT_TRUE(dialog.Create());
  QWidget* widget = WidgetOf(dialog);
  // The expected pixels are computed from the font the widget really has, so the test does not
  // depend on the fonts of the machine.
  DialogBaseUnits units = BaseUnitsOf(widget->font());
  ASSERT_GT(units.width, 0);
  EXPECT_EQ(widget->windowTitle(), "Test caption");
  EXPECT_EQ(widget->size(), QSize(PxX(units, 140), PxY(units, 90)));
  for (const ControlTemplate& item : kTestControls) {
    SCOPED_TRACE(item.id);
    QWidget* control = GetDlgItem(dialog, item.id);
    ASSERT_NE(control, nullptr);
    if ((item.style & 0xF) != SS_ICON) {
      EXPECT_EQ(control->geometry(), QRect(PxX(units, item.x), PxY(units, item.y),
                                           PxX(units, item.w), PxY(units, item.h)));
    }
    // The dialog is created but not shown, so isVisible would be false for every control; isHidden
    // tells only whether the control itself was hidden.
    EXPECT_EQ(control->isHidden(), (item.style & WS_VISIBLE) == 0);
    EXPECT_EQ(control->isEnabled(), (item.style & WS_DISABLED) == 0);
    // Compared in both directions: a control without WS_TABSTOP, such as the label or the group
    // box, must not take the focus by tab and click either.
    EXPECT_EQ(control->focusPolicy() == Qt::StrongFocus, (item.style & WS_TABSTOP) != 0);
  }
  EXPECT_TRUE(GetDlgItem(dialog, 1)->property("zevro_default").toBool());
  EXPECT_FALSE(GetDlgItem(dialog, 2)->property("zevro_default").toBool());
  EXPECT_NE(qobject_cast<QCheckBox*>(GetDlgItem(dialog, 11)), nullptr);
  EXPECT_NE(qobject_cast<QGroupBox*>(GetDlgItem(dialog, 14)), nullptr);
  auto* label = qobject_cast<QLabel*>(GetDlgItem(dialog, 13));
  ASSERT_NE(label, nullptr);
  // A QLabel guesses the format by default and would show this text as a bold "plain"; as plain
  // text the tags stay visible characters.
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_TRUE(label->alignment() & Qt::AlignRight);
  EXPECT_EQ(log, std::vector<std::string>{"setup"});
}

TEST_F(LayerTest, MissingTemplateIsNotMade) {
  EXPECT_EQ(app_.ExecDialog(new TDialog(nullptr, "NO SUCH TEMPLATE")), -1);
}

// How a test ends the dialog, and what the modal run must give.
struct EndCase {
  const char* name;
  // What CanClose answers. The close box case sets it to false and still ends with IDCANCEL,
  // because only the OK path asks.
  bool can_close;
  std::function<void(TDialog&)> act;
  int code;
  std::vector<std::string> log;
};

// The hook acts on the dialog inside the modal run. When the act does not end the dialog, as with
// a refused OK or control 20, ExecDialog returns kDialogLeftOpen, yet the window is still
// destroyed and the object freed, as the logs require.
TEST_F(LayerTest, ModalRunEndsAsThePlatformDoes) {
  // clang-format off
  const EndCase cases[] = {
      {"ok", true, [](TDialog& d) { ClickDlgItem(d, 1); }, IDOK,
       {"setup", "canclose", "destroy", "freed"}},
      {"ok refused stays open", false, [](TDialog& d) { ClickDlgItem(d, 1); }, kDialogLeftOpen,
       {"setup", "canclose", "destroy", "freed"}},
      {"enter is the default button", true, [](TDialog& d) {
         // The key goes to the edit, not to a button, so the press has to find its way to the
         // default button, control 1, and from there through CanClose.
         QWidget* edit = GetDlgItem(d, 10);
         edit->setFocus();
         QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
         QApplication::sendEvent(edit, &press);
       }, IDOK, {"setup", "canclose", "destroy", "freed"}},
      {"cancel", true, [](TDialog& d) { ClickDlgItem(d, 2); }, IDCANCEL,
       {"setup", "destroy", "freed"}},
      {"escape", true, [](TDialog& d) { SendKey(d, VK_ESCAPE); }, IDCANCEL,
       {"setup", "destroy", "freed"}},
      {"close box", false, [](TDialog& d) { SendCloseBox(d); }, IDCANCEL,
       {"setup", "destroy", "freed"}},
      {"other command", true, [](TDialog& d) { ClickDlgItem(d, 20); }, kDialogLeftOpen,
       {"setup", "other 20", "destroy", "freed"}},
  };
  // clang-format on
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> log;
    bool running_during_hook = false;
    SetExecDialogHook([&](TDialog& d) {
      // Taken before the act, since the act may end the dialog and the state would be lost.
      running_during_hook = d.IsRunning() && WidgetOf(d)->isVisible();
      c.act(d);
    });
    EXPECT_EQ(app_.ExecDialog(new ProbeDialog(&log, c.can_close)), c.code);
    EXPECT_TRUE(running_during_hook);
    EXPECT_EQ(log, c.log);
  }
}

// A base binds two commands and a message; the derived class rebinds one
// command and adds one.
class BaseWindow : public TDialog {
 public:
  explicit BaseWindow(std::vector<std::string>* log) : TDialog(nullptr, "TESTDIALOG"), log_(log) {
    BindCommand(11, &BaseWindow::Box);
    BindCommand(20, &BaseWindow::Other);
    // One response serves every timer of the window; WParam tells which one ticked.
    BindMessage(WM_TIMER, &BaseWindow::Tick);
  }
  void Box(RTMessage) { log_->push_back("base box"); }
  void Other(RTMessage) { log_->push_back("base other"); }
  void Tick(RTMessage msg) { log_->push_back("tick " + std::to_string(msg.WParam)); }
  std::vector<std::string>* log_;
};

class DerivedWindow : public BaseWindow {
 public:
  // The base constructor has already bound its commands when this body runs, so the later binding
  // of 20 replaces the base's, while 11 and WM_TIMER stay as inherited.
  explicit DerivedWindow(std::vector<std::string>* log) : BaseWindow(log) {
    BindCommand(20, &DerivedWindow::NewOther);
    BindCommand(2, &DerivedWindow::NewCancel);
  }
  void NewOther(RTMessage) { log_->push_back("derived other"); }
  // Binding 2 takes the place of the response TDialog has for it, so this one must call Cancel
  // itself; otherwise the run would not end with IDCANCEL.
  void NewCancel(RTMessage msg) {
    log_->push_back("derived cancel");
    Cancel(msg);
  }
};

TEST_F(LayerTest, DerivedClassInheritsAndOverridesBindings) {
  std::vector<std::string> log;
  SetExecDialogHook([](TDialog& d) {
    ClickDlgItem(d, 11);
    ClickDlgItem(d, 20);
    // Messages given straight to Dispatch go through the same tables as clicks do; the 7 is
    // WParam, hence "tick 7". The command for 2 comes last because it ends the dialog.
    TMessage timer{WM_TIMER, 7, 0, 0};
    d.Dispatch(timer);
    TMessage command{WM_COMMAND, 2, 0, 0};
    d.Dispatch(command);
  });
  EXPECT_EQ(app_.ExecDialog(new DerivedWindow(&log)), IDCANCEL);
  EXPECT_EQ(log,
            (std::vector<std::string>{"base box", "derived other", "tick 7", "derived cancel"}));
}

TEST_F(LayerTest, TimerTicksReachTheResponseUntilKilled) {
  std::vector<std::string> log;
  SetExecDialogHook([&](TDialog& d) {
    ASSERT_TRUE(SetTimer(d, 15, 10));
    // Ticks arrive only while messages are pumped. The wait ends at the third tick, or fails after
    // five seconds.
    EXPECT_TRUE(PumpMessagesUntil([&] { return log.size() >= 3; }, 5000));
    EXPECT_TRUE(KillTimer(d, 15));
    size_t ticks = log.size();
    // The condition is never true, so this pumps for the whole 60 ms, time enough for several
    // ticks of a 10 ms timer that was still alive.
    PumpMessagesUntil([] { return false; }, 60);
    EXPECT_EQ(log.size(), ticks);
    // Killing a timer that is already gone reports false.
    EXPECT_FALSE(KillTimer(d, 15));
    // Left running: the destruction of the window stops it.
    ASSERT_TRUE(SetTimer(d, 16, 10));
    d.EndDialog(IDOK);
  });
  EXPECT_EQ(app_.ExecDialog(new BaseWindow(&log)), IDOK);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "tick 15");
}

TEST_F(LayerTest, ItemTextsAndCheckStates) {
  std::vector<std::string> log;
  ProbeDialog dialog(&log);
  ASSERT_TRUE(dialog.Create());
  dialog.Show();
  // UTF-8 texts; a buffer cut never splits a character.
  SetDlgItemText(dialog, 10, "caf\xC3\xA9");
  EXPECT_EQ(GetDlgItemText(dialog, 10, 81), "caf\xC3\xA9");
  // The size counts the closing zero. The text is 5 bytes, so 6 hold it whole; 5 leave room for 4,
  // which would cut the last character after its first byte, so that character is dropped
  // altogether.
  EXPECT_EQ(GetDlgItemText(dialog, 10, 5), "caf");
  EXPECT_EQ(GetDlgItemText(dialog, 10, 6), "caf\xC3\xA9");
  // An edit without automatic scrolling shows the start of a long text.
  SetDlgItemText(dialog, 10, "http://example.org/" + std::string(200, 'x'));
  // A line edit scrolls to keep its cursor in view, so a cursor left at the end would hide the
  // start of the text.
  EXPECT_EQ(qobject_cast<QLineEdit*>(GetDlgItem(dialog, 10))->cursorPosition(), 0);
  SetDlgItemText(dialog, 10, "caf\xC3\xA9");
  // Filled with non-zero bytes so that the closing zero checked below can only come from the call.
  // Of the 4 bytes 3 are text, and the result counts those alone.
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(
      SendDlgItemMessage(dialog, 10, WM_GETTEXT, sizeof buffer, reinterpret_cast<intptr_t>(buffer)),
      3);
  EXPECT_STREQ(buffer, "caf");
  EXPECT_EQ(
      SendDlgItemMessage(dialog, 99, WM_GETTEXT, sizeof buffer, reinterpret_cast<intptr_t>(buffer)),
      0);

  struct CheckCase {
    unsigned set;
    unsigned read;
    unsigned after_click;
  };
  // A click on the automatic box turns 0 into 1 and 1 into 0; from the third state, 2, it goes to
  // 1. A value beyond the states, here 7, is stored as 2.
  for (const CheckCase& c :
       {CheckCase{0, 0, 1}, CheckCase{1, 1, 0}, CheckCase{2, 2, 1}, CheckCase{7, 2, 1}}) {
    SCOPED_TRACE(c.set);
    CheckDlgButton(dialog, 11, c.set);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 11), c.read);
    EXPECT_EQ(SendDlgItemMessage(dialog, 11, BM_GETCHECK, 0, 0), static_cast<intptr_t>(c.read));
    ClickDlgItem(dialog, 11);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 11), c.after_click);
  }
  // A hidden, disabled box cannot be clicked.
  EXPECT_FALSE(ClickDlgItem(dialog, 12));
}

TEST_F(LayerTest, EditLimitCountsTypedBytesAndRefusesLineBreaks) {
  std::vector<std::string> log;
  ProbeDialog dialog(&log);
  ASSERT_TRUE(dialog.Create());
  auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, 10));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(SendDlgItemMessage(dialog, 10, EM_LIMITTEXT, 4, 0), 1);
  auto type = [&](const QString& text) {
    edit->setFocus();
    for (QChar c : text) {
      // The edit inserts the text the event carries, so the key code can be 0. Sending one
      // character at a time lets the limit accept the first three and refuse x and y singly.
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(edit, &press);
    }
  };
  SetDlgItemText(dialog, 10, "");
  type(QString::fromUtf8("ab\xC3\xA9xy"));  // a, b, e-acute (2 bytes): 4 bytes
  EXPECT_EQ(GetDlgItemText(dialog, 10, 81), "ab\xC3\xA9");
  // The program's own text is not cut.
  SetDlgItemText(dialog, 10, "longer than four");
  EXPECT_EQ(GetDlgItemText(dialog, 10, 81), "longer than four");
  // A paste with a line break is refused as a whole.
  SendDlgItemMessage(dialog, 10, EM_LIMITTEXT, 80, 0);
  SetDlgItemText(dialog, 10, "");
  // The text is 16 bytes, well under the limit of 80 just set, so only the line break can be the
  // reason for the refusal.
  edit->insert(QStringLiteral("/tmp\nShow type=1"));
  EXPECT_EQ(GetDlgItemText(dialog, 10, 81), "");
  edit->insert(QStringLiteral("/tmp"));
  // clang-format off
  EXPECT_EQ(GetDlgItemText(dialog, 10, 81), "/tmp");
}

// One character is one pixel: a hexadecimal digit is an index into the palette, so 0 is black and
// F white, and a space is transparent.
constexpr std::string_view kTwoColourRows[] = {"0F", "F "};
// clang-format on
constexpr IconResource kTestIcon{"TESTICON",
                                 2,
                                 2,
                                 {0x000000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFF},
                                 kTwoColourRows};

// Paints the client area red with a black outline and the icon at (3, 4).
class PaintedWindow : public TDlgWindow {
 public:
  PaintedWindow() : TDlgWindow(nullptr, "TESTDIALOG") {
    BindMessage(WM_PAINT, &PaintedWindow::Paint);
  }
  std::string GetClassName() override { return "PaintedWindow"; }
  void GetWindowClass(WNDCLASS& wc) override {
    // The base fills in the whole class first; called after the next line, it could overwrite the
    // icon.
    TDlgWindow::GetWindowClass(wc);
    wc.hIcon = LoadIcon("testicon");
  }
  void Paint(RTMessage) {
    TPaintDC dc(*this);
    HBRUSH old = dc.SelectObject(CreateSolidBrush(RGB(255, 0, 0)));
    TRect r = GetClientRect(*this);
    dc.Rectangle(0, 0, r.right, r.bottom);
    // Drawn after the rectangle, whose filling would otherwise cover it.
    dc.DrawIcon(3, 4, LoadIcon("TESTICON"));
    dc.SelectObject(old);
  }
};

TEST_F(LayerTest, PaintResponseDrawsWithBrushPenAndIcon) {
  // Must come before Create, which asks GetWindowClass for the icon by name.
  RegisterIcon(kTestIcon);
  PaintedWindow window;
  ASSERT_TRUE(window.Create());
  QWidget* widget = WidgetOf(window);
  EXPECT_FALSE(widget->windowIcon().isNull());
  // Grabbing renders the widget into a pixmap without showing it, which sends it through the
  // WM_PAINT response.
  QImage image = widget->grab().toImage();
  int w = image.width(), h = image.height();
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(w - 1, h - 1), QColor(Qt::black));
  // One pixel in from the corner is already the filling: the outline is one pixel wide and lies
  // just inside the client area.
  EXPECT_EQ(image.pixelColor(w - 2, h - 2), QColor(Qt::red));
  // The icon's first row, "0F", lands on (3, 4) and (4, 4); the space that ends its second row
  // lands on (4, 5) and lets the red through.
  EXPECT_EQ(image.pixelColor(3, 4), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(4, 5), QColor(Qt::red));  // transparent pixel of the icon
  // Outside a paint response the context draws nothing (and does not fail).
  TPaintDC idle(window);
  idle.Rectangle(0, 0, 10, 10);
}

// Not a fixture test: each case builds its own application, and Qt allows only one at a time. The
// template and icon are therefore registered here.
TEST(MessageLoopTest, ModelessWindowCloseEndsTheMessageLoop) {
  RegisterDialogTemplate(kTestDialog);
  RegisterIcon(kTestIcon);
  struct Case {
    const char* name;
    std::function<void(TWindow&)> act;
  };
  const Case cases[] = {
      {"control 1", [](TWindow& w) { ClickDlgItem(w, 1); }},
      {"escape", [](TWindow& w) { SendKey(w, VK_ESCAPE); }},
      {"close box", [](TWindow& w) { SendCloseBox(w); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    class MainApp : public TApplication {
     public:
      using TApplication::TApplication;
      void InitMainWindow() override { SetMainWindow(new PaintedWindow); }
    };
    int argc = 1;
    char name[] = "main";
    char* argv[] = {name, nullptr};
    MainApp app("MAIN", argc, argv);
    bool timed_out = false;
    // Queued now but run only once the loop turns inside Run, when InitMainWindow has set the main
    // window.
    QTimer::singleShot(0, [&] { c.act(*app.main_window()); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If the act fails to close the window, this destroys it after five seconds, so the loop ends
    // and the test fails instead of hanging.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
      timed_out = true;
      app.main_window()->Destroy();
    });
    watchdog.start(5000);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_FALSE(timed_out);
    // The window object is still there after Run; only the window on the screen behind it is gone.
    EXPECT_FALSE(app.main_window()->HasWindow());
  }
}

}  // namespace
}  // namespace zevro
