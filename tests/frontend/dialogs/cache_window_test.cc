// The main window "CACHE": its controls, its painting, its endings, help
// and the about box, and the settings it loads at set-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTextBrowser>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <vector>

#include "frontend/resources/resource_ids.h"
#include "frontend/resources/resources.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/dialog_items.h"
#include "platform/gui/help_link.h"
#include "platform/gui/help_viewer.h"
#include "platform/gui/qt_bridge.h"
#include "tests/support/front_end_fixture.h"
#include "tests/support/help_viewers.h"
#include "tests/support/template_expectations.h"

namespace zevro {
namespace {

using MainWindowTest = FrontEndTest;

// Notes the template of every dialog that opens and cancels it.
void CancelEveryDialog(std::vector<std::string>& opened) {
  // The hook stays set after this function returns and holds a reference to the caller's vector,
  // so the caller has to take it away again before that vector goes. Ending the dialog inside the
  // hook means no dialog waits for a user.
  SetExecDialogHook([&opened](TDialog& d) {
    opened.push_back(d.TemplateName());
    d.EndDialog(IDCANCEL);
  });
}

TEST_F(MainWindowTest, SevenButtonsAndTheRuleAtTheirPlaces) {
  TCacheWindow& window = Start();
  QWidget* widget = WidgetOf(window);
  EXPECT_EQ(widget->windowTitle(), "Zevro 1.0");
  EXPECT_TRUE(widget->isVisible());
  // The template's sizes are in dialog units, which depend on the font, so the expected pixels are
  // worked out from the font the window really has.
  DialogBaseUnits units = BaseUnitsOf(widget->font());
  EXPECT_EQ(widget->size(), QSize(PxX(units, 153), PxY(units, 72)));
  EXPECT_FALSE(widget->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(widget->windowFlags() & Qt::WindowMinimizeButtonHint);
  // The group box is meant to stick out: it runs from -4 to 158 in a window 153 wide, and from 42
  // to 74 in one 72 high. Its left, right and bottom edges fall outside, and only the top one
  // shows, as a rule.
  const ControlExpectation kCache[] = {
      {101, Kind::kPush, "&Begin onderzoek", 22, 6, 60, 14, true},
      {104, Kind::kPush, "Draai &Netscape", 88, 6, 60, 14, true},
      {102, Kind::kPush, "&Instellen", 22, 26, 60, 14, true},
      {103, Kind::kPush, "&Wis URL", 88, 26, 60, 14, true},
      {201, Kind::kPush, "&Help", 4, 52, 44, 14, true},
      {1, Kind::kPush, "&Einde", 54, 52, 44, 14, true},
      {202, Kind::kPush, "&About...", 104, 52, 44, 14, true},
      {105, Kind::kGroup, "", -4, 42, 162, 32, false},
  };
  ExpectControls(window, kCache);
}

TEST_F(MainWindowTest, PaintsButtonFaceIconAndOnlyTheRuleOfTheGroupBox) {
  TCacheWindow& window = Start();
  QWidget* widget = WidgetOf(window);
  QImage image = widget->grab().toImage();
  const QColor face(0xC0, 0xC0, 0xC0);
  EXPECT_EQ(image.pixelColor(0, 0), face);
  EXPECT_EQ(image.pixelColor(image.width() - 1, 1), face);
  const IconResource& icon = CacheIcon();
  // Counts the icon's visible pixels; an icon that was wholly transparent would otherwise match
  // the bare button face and pass.
  int opaque = 0;
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) {
      uint32_t pixel = IconPixel(icon, x, y);
      // The top byte of a pixel is its alpha. Where that is 0, the button face must show through.
      QColor expected = (pixel >> 24) != 0 ? QColor::fromRgb(pixel) : face;
      if ((pixel >> 24) != 0) ++opaque;
      // The icon's place is in pixels, 6 across and 32 down, and does not grow with the font. The
      // check is fatal so that a shifted icon gives one failure and not one for each pixel.
      ASSERT_EQ(image.pixelColor(6 + x, 32 + y), expected) << x << "," << y;
    }
  }
  EXPECT_GT(opaque, 200);
  // Right of the lower buttons: one rule near the group box's top, and
  // button face below it down to the bottom edge.
  DialogBaseUnits units = BaseUnitsOf(widget->font());
  // The last lower button ends at 104 + 44 = 148 units and the window at 153, so the column at 150
  // crosses nothing but the group box.
  int x = PxX(units, 150);
  int top = PxY(units, 42);
  int rule_rows = 0;
  for (int y = top; y < image.height(); ++y) {
    if (image.pixelColor(x, y) != face) {
      ++rule_rows;
      // The top line of the group box lies within one text height of its top edge; a coloured row
      // further down would belong to another edge.
      EXPECT_LT(y, top + units.height) << "a frame line below the rule";
    }
  }
  EXPECT_GE(rule_rows, 1);
  EXPECT_LE(rule_rows, 2);  // the 3-D rule: a dark and a light line
}

TEST_F(MainWindowTest, ClassIconIsTheCacheIcon) {
  TCacheWindow& window = Start();
  // Converted because images of different formats compare unequal even when their pixels look the
  // same.
  QImage shown = WidgetOf(window)->windowIcon().pixmap(32, 32).toImage().convertToFormat(
      QImage::Format_ARGB32);
  EXPECT_EQ(shown, IconImage(CacheIcon()));
}

TEST_F(MainWindowTest, EindeEscapeAndCloseBoxEndTheProgram) {
  struct Case {
    const char* name;
    std::function<void(TWindow&)> act;
  };
  const Case cases[] = {
      {"&Einde", [](TWindow& w) { ClickDlgItem(w, 1); }},
      {"Escape", [](TWindow& w) { SendKey(w, VK_ESCAPE); }},
      {"close box", [](TWindow& w) { SendCloseBox(w); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets an application of its own, since the case ends it.
    TZevroApp app(argc_, argv_, FrontEndContext{&PosixEnv(), dir_.module_path()});
    bool timed_out = false;
    // A timer of 0 ms fires only once the event loop runs, so the action comes when Run() is
    // already waiting for events.
    QTimer::singleShot(0, [&] { c.act(*app.main_window()); });
    // If the action does not end the program, the window is destroyed after five seconds so that
    // the test cannot hang. Run() may then return 0 as well, so timed_out is what tells the two
    // endings apart.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
      timed_out = true;
      app.main_window()->Destroy();
    });
    watchdog.start(5000);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_FALSE(timed_out);
    // None of the three endings may show a message box first.
    EXPECT_TRUE(boxes_.empty());
  }
}

TEST_F(MainWindowTest, HelpOpensTheHelpFileAtItsIndex) {
  TCacheWindow& window = Start();
  ClickDlgItem(window, 201);
  // Fatal, since the lines below read the first call. The call is only recorded here, with its
  // owner, file, command and data.
  ASSERT_EQ(help_calls_.size(), 1u);
  EXPECT_EQ(help_calls_[0].owner, &window);
  EXPECT_EQ(help_calls_[0].help_file, dir_.dir() + "/zevro.hlp");
  EXPECT_EQ(help_calls_[0].command, HELP_INDEX);
  EXPECT_EQ(help_calls_[0].data, 0u);
}

TEST_F(MainWindowTest, ShippedHelpFileShowsInTheViewer) {
  // The help file the build puts beside the programs.
  std::string shipped = std::string(ZEVRO_BUILT_PROGRAM_DIR) + "/zevro.hlp";
  ASSERT_TRUE(std::filesystem::exists(shipped));
  std::unique_ptr<QWidget> viewer(MakeHelpViewer(shipped));
  EXPECT_EQ(viewer->windowTitle(), "Zevro Help");
  QString text = HelpViewerText(*viewer);
  for (const char* part :
       {"Begin onderzoek", "Draai Netscape", "Instellen", "Wis URL", "Einde", "klembord"}) {
    EXPECT_TRUE(text.contains(part)) << part;
  }
}

TEST_F(MainWindowTest, HelpViewerStaysOpenWhenTheProgramEndsAndComesUpOnce) {
  // Viewers are told apart by the path of their help file, so a copy in the test's own folder
  // keeps those of other runs out of the counts.
  std::filesystem::copy_file(std::string(ZEVRO_BUILT_PROGRAM_DIR) + "/zevro.hlp",
                             dir_.path() / "zevro.hlp");
  const std::string help = dir_.dir() + "/zevro.hlp";
  // With the recording hook gone, the button starts the real viewer program, which is set on the
  // next line.
  SetWinHelpHook({});
  SetHelpViewerProgram(std::string(ZEVRO_BUILT_PROGRAM_DIR) + "/zevhelp");
  TCacheWindow& window = Start();
  ASSERT_TRUE(ClickDlgItem(window, kHelpButton));
  // The viewer is a process of its own and takes time to start, so events are handled while
  // waiting, for at most 30 seconds.
  ASSERT_TRUE(PumpMessagesUntil([&] { return HelpViewersOf(help).size() == 1; }, 30000));
  const pid_t viewer = HelpViewersOf(help)[0];
  // That the process exists does not mean it answers yet. The second press has to come after it
  // does, or it would not show that an open viewer is used again.
  ASSERT_TRUE(PumpMessagesUntil([&] { return SendHelpRequest(help, kHelpShow); }, 30000));
  // A second press while it is open starts no other viewer.
  ASSERT_TRUE(ClickDlgItem(window, kHelpButton));
  // The same process number, and no other, shows that the viewer was neither doubled nor replaced.
  EXPECT_EQ(HelpViewersOf(help), std::vector<pid_t>{viewer});
  // "&Einde": the program's window and application end; the viewer stays.
  ASSERT_TRUE(ClickDlgItem(window, 1));
  EXPECT_FALSE(window.HasWindow());
  // Takes down the application itself, not just its window, to show that the viewer depends on
  // neither.
  app_.reset();
  EXPECT_EQ(HelpViewersOf(help), std::vector<pid_t>{viewer});
  EXPECT_TRUE(SendHelpRequest(help, kHelpShow)) << "the viewer no longer answers";
  // No owner is given, as the window is gone by now; the viewer is found by its help file.
  EXPECT_TRUE(WinHelp(nullptr, help, HELP_QUIT, 0));
  EXPECT_TRUE(PumpMessagesUntil([&] { return HelpViewersOf(help).empty(); }, 30000));
  SetHelpViewerProgram("");
  // The wait above is not fatal, so a viewer that did not end on request is stopped here and does
  // not outlive the test.
  KillHelpViewersOf(help);
}

TEST_F(MainWindowTest, AboutBoxShowsItsTextsAndEndsWithOk) {
  TCacheWindow& window = Start();
  bool seen = false;
  bool ended = false;
  // The dialog is checked from within the hook, while it is open. The two flags carry the outcome
  // out, since the checks inside would pass unnoticed if no dialog came up at all.
  SetExecDialogHook([&](TDialog& d) {
    seen = d.TemplateName() == "ABOUTBOX";
    EXPECT_EQ(WidgetOf(d)->windowTitle(), "Zevro 1.0");
    const ControlExpectation kAbout[] = {
        {102, Kind::kText, "Zevro 1.0 (December 96) ", 30, 10, 124, 8, false},
        {1, Kind::kPush, "Ok", 55, 76, 50, 14, true},
        {101, Kind::kIcon, "", 8, 12, 16, 16, false},
    };
    ExpectControls(d, kAbout);
    EXPECT_TRUE(TextOf(GetDlgItem(d, 105)).startsWith("Email: "));
    EXPECT_TRUE(TextOf(GetDlgItem(d, 105)).endsWith("@example.org"));
    ClickDlgItem(d, 1);
    // Read straight after the click: Ok must have ended the dialog by then.
    ended = !d.IsRunning();
  });
  ClickDlgItem(window, 202);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(ended);
}

TEST_F(MainWindowTest, EachOfTheSevenButtonsDoesItsCommandWhenClicked) {
  struct Case {
    int id;
    std::vector<std::string> dialogs;  // templates of the dialogs it opens
    std::vector<std::string> boxes;    // texts of its message boxes
    size_t help_calls;
    bool ends;
  };
  const Case cases[] = {
      // Nothing is configured: the two commands that start programs ask
      // for the settings first.
      {101, {"CONFIGURATION"}, {"Configureer alsjeblieft Zevro !!"}, 0, false},
      {104, {"CONFIGURATION"}, {"Configureer alsjeblieft Zevro !!"}, 0, false},
      {102, {"CONFIGURATION"}, {}, 0, false},
      {103, {}, {"Kopieer alsjeblieft een URL naar het Klembord."}, 0, false},
      {201, {}, {}, 1, false},
      {202, {"ABOUTBOX"}, {}, 0, false},
      {1, {}, {}, 0, true},
  };
  // The clipboard needs a text that is not a URL, so that the button for deleting one answers with
  // its request to copy one first.
  SetClipboardText("geen URL");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The fixture gathers the records over the whole test, so they are emptied before each case to
    // count that case alone.
    boxes_.clear();
    help_calls_.clear();
    TCacheWindow& window = Start();
    std::vector<std::string> dialogs;
    CancelEveryDialog(dialogs);
    EXPECT_TRUE(ClickDlgItem(window, c.id));
    // The hook refers to the vector of this pass of the loop and has to go before the vector does.
    SetExecDialogHook({});
    EXPECT_EQ(dialogs, c.dialogs);
    std::vector<std::string> texts;
    for (const MessageBoxRecord& box : boxes_) texts.push_back(box.text);
    EXPECT_EQ(texts, c.boxes);
    EXPECT_EQ(help_calls_.size(), c.help_calls);
    // "&Einde" alone takes the window away; after the other six commands it must still be there.
    EXPECT_EQ(window.HasWindow(), !c.ends);
  }
}

TEST_F(MainWindowTest, BareMnemonicLetterPressesAButtonWhileAButtonHasTheFocus) {
  struct Case {
    int key;
    const char* opens;  // template, or nullptr
    size_t help_calls;
  };
  // The letters are those marked in "&About...", "&Instellen" and "&Help". They are sent without
  // Alt, which works only while the focus is on a control that does not take letters as text.
  const Case cases[] = {{'A', "ABOUTBOX", 0}, {'I', "CONFIGURATION", 0}, {'H', nullptr, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    help_calls_.clear();
    TCacheWindow& window = Start();
    std::vector<std::string> dialogs;
    CancelEveryDialog(dialogs);
    // The focus on "&Einde" without pressing it: Tab from the button before.
    GetDlgItem(window, kHelpButton)->setFocus();
    SendKey(window, VK_TAB);
    // Makes sure the Tab went from "&Help" to "&Einde"; otherwise the letter would be tried from
    // another control than the one meant.
    ASSERT_EQ(WidgetOf(window)->focusWidget(), GetDlgItem(window, 1));
    SendKey(window, c.key);
    SetExecDialogHook({});
    EXPECT_EQ(dialogs,
              c.opens != nullptr ? std::vector<std::string>{c.opens} : std::vector<std::string>{});
    EXPECT_EQ(help_calls_.size(), c.help_calls);
    EXPECT_TRUE(window.HasWindow());
  }
}

TEST_F(MainWindowTest, SetupLoadsTheSettingsFile) {
  dir_.Write("zevro.ini", "[Zevro]\r\nCache Directory=/c\r\nRun Netscape=/b\r\n");
  TCacheWindow& window = Start();
  EXPECT_TRUE(window.Configured());
  EXPECT_EQ(window.CacheDirectory(), "/c");
  // The file names no result folder, so the one the program lies in is used.
  EXPECT_EQ(window.ResultDirectory(), dir_.dir());
  EXPECT_EQ(window.BrowserPath(), "/b");
}

// No settings file, and one that may not be written (mode 0444, as root
// too): the existence test asks for writing, so neither counts.
TEST_F(MainWindowTest, WithoutAWritableSettingsFileNotConfigured) {
  TCacheWindow& window = Start();
  EXPECT_FALSE(window.Configured());
  EXPECT_EQ(window.ResultDirectory(), dir_.dir());
  // The first application has to be gone before the settings file appears and Start() makes a
  // second one, which reads the settings afresh.
  app_.reset();

  dir_.Write("zevro.ini", "[Zevro]\r\nCache Directory=/c\r\n");
  std::filesystem::permissions(dir_.dir() + "/zevro.ini", std::filesystem::perms(0444));
  EXPECT_FALSE(Start().Configured());
}

}  // namespace
}  // namespace zevro
