// What the user does to a dialog of the layer, through the window as the
// window system hands it input: dialog units rounded as the platform rounds,
// the edit limit (insertions only), bare mnemonic letters, and message boxes
// as wide as their captions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/application.h"
#include "platform/gui/dialog.h"
#include "platform/gui/dialog_items.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_bridge.h"
#include "tests/support/gui_input.h"

namespace zevro {
namespace {

// Both out-of-range cases, a zero divisor and a quotient that does not fit an int, give -1, which
// a caller can't tell from a true result of -1. The last check shows why the rounding order
// matters: with a 9 by 16 base unit, x and width of 1 each map to 2.25 and round to 2, so the
// right edge is 2 + 2 = 4. Rounding the sum instead, 2 * 9 / 4 = 4.5, would give 5.
TEST(MulDivTest, RoundsToTheNearestWithHalvesAwayFromZero) {
  struct Case {
    int a, b, c, result;
  };
  const Case cases[] = {
      {60, 9, 4, 135}, {22, 9, 4, 50},  {6, 9, 4, 14},       {5, 9, 4, 11},   // 13.5 -> 14, 11.25
      {2, 9, 4, 5},    {1, 9, 4, 2},    {-4, 9, 4, -9},      {-2, 9, 4, -5},  // -4.5 -> -5
      {-1, 9, 4, -2},  {42, 13, 8, 68}, {7, 13, 8, 11},      {3, 4, -8, -2},  // -1.5 -> -2
      {0, 9, 4, 0},    {1, 1, 0, -1},   {1 << 30, 8, 2, -1},                  // too large
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << " * " << c.b << " / " << c.c;
  }
  // Each of x, y, width and height on its own.
  EXPECT_EQ(MapDialogRect({9, 16}, 1, 3, 1, 3), (TRect{2, 6, 4, 12}));
}

constexpr uint32_t kVisibleTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// The order of the entries is the tab order that the mnemonic test counts on. From edit 10 the Tab
// key reaches 11, passes over 12 (no WS_VISIBLE) and 13 (WS_DISABLED), reaches 14 and wraps round
// to 1 and 2. Each mnemonic letter is used once, so a letter points to a single control.
constexpr ControlTemplate kInputControls[] = {
    {1, ControlClass::kButton, "&Ok", 10, 70, 40, 14, kVisibleTab | BS_DEFPUSHBUTTON},
    {2, ControlClass::kButton, "&Cancel", 60, 70, 40, 14, kVisibleTab},
    {10, ControlClass::kEdit, "", 10, 10, 120, 12, kVisibleTab | WS_BORDER | ES_AUTOHSCROLL},
    {11, ControlClass::kButton, "&Box", 10, 30, 100, 10, kVisibleTab | BS_AUTOCHECKBOX},
    {12, ControlClass::kButton, "&Hidden", 80, 50, 40, 14, WS_CHILD | WS_TABSTOP},
    {13, ControlClass::kButton, "&Grey", 10, 50, 40, 14, kVisibleTab | WS_DISABLED},
    {14, ControlClass::kButton, "&Next", 110, 70, 25, 14, kVisibleTab},
};
constexpr DialogTemplate kInputDialog{
    "INPUTDIALOG",  "", "Invoer", 5, 6, 140, 90, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    kInputControls,
};

// Records the commands of its buttons.
class InputDialog : public TDialog {
 public:
  // The vector belongs to the caller and must outlive the dialog. Controls 12 and 13 are bound
  // although no input should reach them: if a hidden or disabled button were pressed, its id would
  // turn up in the record.
  explicit InputDialog(std::vector<int>* commands)
      : TDialog(nullptr, "INPUTDIALOG"), commands_(commands) {
    for (int id : {12, 13, 14}) BindCommand(id, &InputDialog::Command);
  }
  void Command(RTMessage msg) { commands_->push_back(static_cast<int>(msg.WParam)); }
  std::vector<int>* commands_;
};

// Each test gets a new fixture, and so its own application object and an empty command list.
// Registering the template in SetUp matters because one test registers a different layout under
// the same name. The hook is cleared afterwards because the functions given to Run capture locals
// of the test by reference, which are gone once its body ends.
class InputTest : public testing::Test {
 protected:
  void SetUp() override { RegisterDialogTemplate(kInputDialog); }
  void TearDown() override { SetExecDialogHook({}); }

  // Runs the dialog modally with `drive` and returns its end code.
  int Run(const std::function<void(TDialog&)>& drive) {
    // The hook has to be in place before ExecDialog, which hands it the dialog to work on. If
    // `drive` returns without having closed the dialog, the end code is kDialogLeftOpen.
    SetExecDialogHook(drive);
    return app_.ExecDialog(new InputDialog(&commands_));
  }

  static QLineEdit* Edit(TDialog& d) { return qobject_cast<QLineEdit*>(GetDlgItem(d, 10)); }
  static std::string Text(TDialog& d) { return GetDlgItemText(d, 10); }

  std::vector<int> commands_;
  // These three stand before app_ because members are initialised in the order of declaration and
  // destroyed in reverse, so the argument array is ready when the application is built and
  // outlasts it.
  int argc_ = 1;
  char name_[8] = "test";
  char* argv_[2] = {name_, nullptr};
  TApplication app_{"TEST", argc_, argv_};
};

TEST_F(InputTest, LimitStopsInsertionsOnlyAndAPasteInsertsWhatFits) {
  struct Case {
    const char* name;
    std::string before;  // set by the program
    int limit;
    std::function<void(TDialog&)> act;
    std::string after;
  };
  const std::string a100(100, 'a');
  // Returns an action for a case to run later. The text is captured by value because the string
  // passed in is usually a temporary that is gone by then. The clipboard is shared by the whole
  // application, so it is filled right before Ctrl+V.
  auto paste = [](const std::string& text) {
    return [text](TDialog& d) {
      QApplication::clipboard()->setText(QString::fromStdString(text));
      SendKey(d, 'V', kControlKey);
    };
  };
  auto keys = [](std::vector<std::pair<int, unsigned>> list) {
    return [list](TDialog& d) {
      for (auto [key, held] : list) SendKey(d, key, held);
    };
  };
  // Every action starts with the caret at the start of the text. With "abc" and a limit of 6,
  // three bytes are free, so "123" goes in before it. With all of "abcdef" selected, the selection
  // goes first and frees six bytes. At 100 bytes and a limit of 80, deleting one leaves 99, still
  // too long for the typed x to enter. A limit of 0 means none. The zero byte case passes its
  // length, 8, since a string built from the bare literal would end at the zero.
  const Case cases[] = {
      {"typing stops at the limit", "", 4, [](TDialog& d) { TypeText(d, "ab\xC3\xA9xy"); },
       "ab\xC3\xA9"},  // e-acute takes two bytes
      {"typing into a full field", "abcd", 4, [](TDialog& d) { TypeText(d, "x"); }, "abcd"},
      {"a paste of 100 into an empty field keeps the first 80", "", 80,
       paste(std::string(80, 'p') + std::string(20, 'q')), std::string(80, 'p')},
      {"a paste keeps what fits beside the text that stays", "abc", 6, paste("123456"), "123abc"},
      {"a paste replaces the selection", "abcdef", 6,
       [&](TDialog& d) {
         SendKey(d, VK_END, kShiftKey);  // selects all from the start
         paste("1234567890")(d);
       },
       "123456"},
      {"Backspace in a field longer than the limit", a100, 80,
       keys({{VK_END, 0}, {VK_BACK, 0}, {VK_BACK, 0}}), std::string(98, 'a')},
      {"Delete in a field longer than the limit", a100, 80, keys({{VK_DELETE, 0}}),
       std::string(99, 'a')},
      {"typing over a selection of an overlong field deletes it", a100, 80,
       [](TDialog& d) {
         SendKey(d, VK_RIGHT, kShiftKey);
         TypeText(d, "x");
       },
       std::string(99, 'a')},
      {"no limit", "", 0, paste(a100 + a100), a100 + a100},
      {"a paste with a line break is refused whole", "ab", 80, paste("/tmp\nShow type=1"), "ab"},
      {"a paste with a carriage return is refused whole", "ab", 80, paste("/tmp\r"), "ab"},
      {"a paste with a zero byte is refused whole", "ab", 80, paste(std::string("/tmp/x\0y", 8)),
       "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string shown;
    Run([&](TDialog& d) {
      // The limit is set before the text, so the 100 byte cases also show that text set by the
      // program is not cut to it.
      SendDlgItemMessage(d, 10, EM_LIMITTEXT, static_cast<uintptr_t>(c.limit), 0);
      SetDlgItemText(d, 10, c.before);
      // A failed ASSERT leaves only this function, not the test; `shown` then stays empty and the
      // comparison after Run fails as well.
      ASSERT_TRUE(ClickDlgItem(d, 10));  // the focus, with the caret where the mouse was
      SendKey(d, VK_HOME);
      c.act(d);
      // Read before Escape, which closes the dialog.
      shown = Text(d);
      SendKey(d, VK_ESCAPE);
    });
    EXPECT_EQ(shown, c.after);
  }
}

TEST_F(InputTest, ProgramTextShowsItsStart) {
  Run([](TDialog& d) {
    SetDlgItemText(d, 10, "/begin/" + std::string(200, 'x'));
    QLineEdit* edit = Edit(d);
    EXPECT_EQ(edit->cursorPosition(), 0);
    edit->grab();  // lays the text out as it is drawn
    // The cursor position is an index into the text and says nothing about scrolling; this
    // rectangle is where the caret is drawn in the widget, so a small left value shows that the
    // beginning is in view.
    const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_LT(caret.left(), edit->width() / 4) << "scrolled away from the start";
    EXPECT_EQ(GetDlgItemText(d, 10), "/begin/" + std::string(200, 'x'));
    EXPECT_EQ(SendDlgItemMessage(d, 10, WM_GETTEXTLENGTH, 0, 0), 207);
    SendKey(d, VK_ESCAPE);
  });
}

TEST_F(InputTest, BareMnemonicPressesItsControlWhenTheFocusIsOnAButton) {
  struct Case {
    const char* name;
    int tabs;  // from the edit, in template order: the box, Next, Ok, Cancel
    int key;
    int code;                   // the dialog's end code
    std::vector<int> commands;  // of controls 12 to 14
    unsigned box_after;         // check state of 11
    std::string edit_after;
  };
  const Case cases[] = {
      {"on a button: the letter of Ok", 4, 'O', IDOK, {}, 0, ""},
      {"on a button: another button", 3, 'N', kDialogLeftOpen, {14}, 0, ""},
      {"on a button: the check box", 2, 'B', kDialogLeftOpen, {}, 1, ""},
      {"on the check box: its own letter", 1, 'B', kDialogLeftOpen, {}, 1, ""},
      {"a hidden control takes no letter", 2, 'H', kDialogLeftOpen, {}, 0, ""},
      {"nor a disabled one", 2, 'G', kDialogLeftOpen, {}, 0, ""},
      {"a letter that is no mnemonic", 2, 'Q', kDialogLeftOpen, {}, 0, ""},
      {"in the edit the letter is typed", 0, 'C', kDialogLeftOpen, {}, 0, "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list belongs to the fixture and would otherwise carry the 14 of one case into the next.
    commands_.clear();
    unsigned box = 0;
    std::string edit;
    int code = Run([&](TDialog& d) {
      ASSERT_TRUE(ClickDlgItem(d, 10));
      // Four tabs end on Cancel, so the case with O shows that the letter presses Ok and not the
      // focused button. No Escape follows the letter, so any end code other than kDialogLeftOpen
      // comes from the key itself.
      for (int i = 0; i < c.tabs; ++i) SendKey(d, VK_TAB);
      SendKey(d, c.key);
      box = IsDlgButtonChecked(d, 11);
      edit = Text(d);
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(commands_, c.commands);
    EXPECT_EQ(box, c.box_after);
    EXPECT_EQ(edit, c.edit_after);
  }
}

// In dialog units the group box covers x -4 to 146 and y 10 to 50, the text x 0 to 140 and y 15 to
// 45. The centres of both buttons, (30, 27) and (90, 25), lie under the two, so a click arrives
// only if neither cover takes it.
TEST_F(InputTest, OverlappingControlsTakeTheMouseWhereTheyAreDrawn) {
  // A group box and a text made after the buttons and lying over them.
  static constexpr ControlTemplate kCovered[] = {
      {1, ControlClass::kButton, "Ok", 10, 20, 40, 14, kVisibleTab},
      {11, ControlClass::kButton, "Box", 60, 20, 60, 10, kVisibleTab | BS_AUTOCHECKBOX},
      {14, ControlClass::kButton, "", -4, 10, 150, 40, WS_CHILD | WS_VISIBLE | BS_GROUPBOX},
      {15, ControlClass::kStatic, "over", 0, 15, 140, 30, WS_CHILD | WS_VISIBLE | SS_LEFT},
  };
  static constexpr DialogTemplate kCoveredDialog{
      "INPUTDIALOG",
      "",
      "Invoer",
      5,
      6,
      140,
      60,
      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
      kCovered,
  };
  // Takes the place of the layout from SetUp, as InputDialog asks for its template by this name.
  RegisterDialogTemplate(kCoveredDialog);
  unsigned box = 0;
  bool box_hit = false;
  int code = Run([&](TDialog& d) {
    // The check box's centre lies right of its text: the whole control
    // takes the click.
    box_hit = ClickDlgItem(d, 11);
    // The state is read before the click on Ok, because that click ends the dialog.
    box = IsDlgButtonChecked(d, 11);
    EXPECT_TRUE(ClickDlgItem(d, 1));
  });
  EXPECT_TRUE(box_hit);
  EXPECT_EQ(box, 1u);
  EXPECT_EQ(code, IDOK);
}

TEST(MessageBoxSizeTest, WideEnoughForCaptionTextAndButtons) {
  struct Case {
    const char* text;
    const char* caption;
    unsigned type;
  };
  const Case cases[] = {
      {"foutje 5", "Foutje !", MB_OK | MB_ICONHAND},
      {"Bestand is er niet !", "Foutje !", MB_OK | MB_ICONHAND},
      {"x", "Een heel lange titel van een melding die veel ruimte vraagt", MB_OK},
      {"Configureer alsjeblieft Zevro !!", "Zevro", 0x50},
      {"Map niet gevonden:\r/een/map", "Foutje !", MB_OK | MB_ICONHAND},
      {"?", "Vraag", MB_YESNO | MB_ICONQUESTION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::unique_ptr<QMessageBox> box = MakeMessageBox(nullptr, c.text, c.caption, c.type);
    box->show();
    // Lets the pending show and layout events run, so that the widths measured below are the final
    // ones.
    QApplication::processEvents();
    QFont title = box->font();
    title.setBold(true);
    // The caption beside an icon and a close button as wide as the bar (the
    // room a window manager's title bar takes is tried on a real one, in
    // tests/e2e/zevrowin_x11_test.cc).
    const int bar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box.get());
    // The caption is measured in bold, the wider case. With a bar of 24 pixels and a caption of
    // 300, the box must be at least 348 wide.
    EXPECT_GE(box->width(), QFontMetrics(title).horizontalAdvance(box->windowTitle()) + 2 * bar);
    for (QLabel* label : box->findChildren<QLabel*>()) {
      // Empty or hidden labels show no text that could be cut off.
      if (label->text().isEmpty() || !label->isVisible()) continue;
      EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
      EXPECT_LE(label->geometry().right(), box->width());
    }
    for (QPushButton* button : box->findChildren<QPushButton*>()) {
      EXPECT_GE(button->width(), button->sizeHint().width());
      // A button's own position is relative to the row that holds it, so both edges are mapped to
      // the box before they are compared with its width.
      EXPECT_GE(button->mapTo(box.get(), QPoint(0, 0)).x(), 0);
      EXPECT_LE(button->mapTo(box.get(), QPoint(button->width(), 0)).x(), box->width());
    }
    box->hide();
  }
}

}  // namespace
}  // namespace zevro
