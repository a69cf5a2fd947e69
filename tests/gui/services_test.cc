// The help viewer, the clipboard and the system colours of the 3-D look.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QClipboard>
#include <QTextBrowser>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gui/clipboard.h"
#include "platform/gui/paint.h"
#include "platform/gui/win_help.h"

namespace zevro {
namespace {

// Looks the viewer up by object name and takes only a visible one, so a hidden viewer that Qt
// still keeps counts as none.
QWidget* Viewer() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == "zevro_help_viewer" && w->isVisible()) return w;
  }
  return nullptr;
}

TEST(WinHelpTest, ViewerShowsTheFileOrSaysItIsMissing) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zevro_help_XXXXXX").string();
  // mkdtemp overwrites the six X characters in place, so the pattern must be writable, and it then
  // holds the new directory's path.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  std::filesystem::path dir = pattern;
  std::string file = (dir / "test.hlp").string();
  // The temporary stream closes at the end of this statement, so the page is written out before
  // WinHelp is asked for it.
  std::ofstream(file) << "<html><head><title>Hulp</title></head><body><p>Knoppen uitleg</p>"
                         "</body></html>";
  ASSERT_TRUE(WinHelp(nullptr, file, HELP_INDEX, 0));
  QWidget* viewer = Viewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->windowTitle(), "Hulp");
  EXPECT_TRUE(viewer->findChild<QTextBrowser*>()->toPlainText().contains("Knoppen uitleg"));

  std::string missing = (dir / "missing.hlp").string();
  // A missing file still returns true: the failure appears as text in the viewer, with the path.
  ASSERT_TRUE(WinHelp(nullptr, missing, HELP_INDEX, 0));
  ASSERT_EQ(Viewer(), viewer);  // the one viewer is reused
  QString shown = viewer->findChild<QTextBrowser*>()->toPlainText();
  EXPECT_TRUE(shown.contains("Kan het helpbestand niet openen")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QString::fromStdString(missing)));

  ASSERT_TRUE(WinHelp(nullptr, file, HELP_QUIT, 0));
  EXPECT_EQ(Viewer(), nullptr);
  std::filesystem::remove_all(dir);
}

TEST(WinHelpTest, HookReceivesTheCall) {
  WinHelpRecord seen;
  SetWinHelpHook([&](const WinHelpRecord& r) {
    seen = r;
    return true;
  });
  EXPECT_TRUE(WinHelp(nullptr, "/p/zevro.hlp", HELP_INDEX, 0));
  // The hook holds a reference to the local seen, so it must be gone before this test returns.
  SetWinHelpHook({});
  EXPECT_EQ(seen.help_file, "/p/zevro.hlp");
  EXPECT_EQ(seen.command, HELP_INDEX);
  // The hook took the call, so no viewer opens.
  EXPECT_EQ(Viewer(), nullptr);
}

TEST(ClipboardTest, TextComesBackAsUtf8AndNoTextIsNone) {
  ASSERT_TRUE(SetClipboardText("http://example.org/caf\xC3\xA9"));
  EXPECT_EQ(ClipboardText(), "http://example.org/caf\xC3\xA9");
  QApplication::clipboard()->clear();
  // A cleared clipboard gives nullopt, not an empty string.
  EXPECT_EQ(ClipboardText(), std::nullopt);
}

TEST(SysColorTest, ButtonFaceIsTheClassicGreyWithTheThreeDLook) {
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(0x80, 0x80, 0x80));
}

}  // namespace
}  // namespace zevro
