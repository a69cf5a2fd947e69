/*
 * Writes a small HTML help file into a temporary directory, builds a viewer on it and checks the
 * window title and the text. A path that names no file must still give a viewer, which shows a
 * Dutch message with that path in it.
 */
#include "platform/gui/help_viewer.h"

#include <gtest/gtest.h>

#include <QTextBrowser>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/help_viewers.h"
#include "tests/support/temp_dir.h"

namespace zevro {
namespace {

TEST(HelpViewerTest, ShowsTheFileOrSaysItIsMissing) {
  const TempDir temp("zevro_help_");
  std::filesystem::path dir = temp.path();
  std::string file = (dir / "test.hlp").string();
  std::ofstream(file) << "<html><head><title>Hulp</title></head><body><p>Knoppen uitleg</p>"
                         "</body></html>";
  std::unique_ptr<QWidget> viewer(MakeHelpViewer(file));
  EXPECT_EQ(viewer->windowTitle(), "Hulp");
  EXPECT_TRUE(HelpViewerText(*viewer).contains("Knoppen uitleg"));

  std::string missing = (dir / "missing.hlp").string();
  // The second viewer is made before reset destroys the first.
  viewer.reset(MakeHelpViewer(missing));
  QString shown = HelpViewerText(*viewer);
  EXPECT_TRUE(shown.contains("Kan het helpbestand niet openen")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QString::fromStdString(missing)));
}

}  // namespace
}  // namespace zevro
