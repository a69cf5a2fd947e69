// The built zevrowin, run in a program directory of its own: it starts,
// renders its windows offscreen and ends; the desktop entry and its icon
// lie beside the programs.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontend/resources/resources.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

TEST(ZevrowinTest, ScreenshotCommandRendersTheWindows) {
  std::string pattern = (fs::temp_directory_path() / "zevrowin_e2e_XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  fs::path root = pattern;
  fs::path program = root / "program";
  fs::create_directories(program);
  fs::copy_file(ZEVROWIN_PATH, program / "zevrowin");
  fs::path out = root / "out";
  fs::create_directories(out);
  std::string command = std::string("'")
                            .append((program / "zevrowin").string())
                            .append("' --screenshot '")
                            .append(out.string())
                            .append("' > '")
                            .append((root / "log").string())
                            .append("' 2>&1");
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (const char* name : {"main_window.png", "about_box.png", "settings_dialog.png"}) {
    EXPECT_TRUE(fs::exists(out / name)) << name;
  }
  // The client area starts below the drawn frame and caption (4 + 20
  // pixels); the icon is painted at (6, 32) in it.
  QImage image(QString::fromStdString((out / "main_window.png").string()));
  ASSERT_FALSE(image.isNull());
  const IconResource& icon = CacheIcon();
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) {
      uint32_t pixel = IconPixel(icon, x, y);
      if ((pixel >> 24) == 0) continue;
      ASSERT_EQ(image.pixel(4 + 6 + x, 24 + 32 + y) & 0xFFFFFF, pixel & 0xFFFFFF) << x << "," << y;
    }
  }
  // Nothing is written into the program directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(program), fs::directory_iterator()), 1);
  fs::remove_all(root);
}

TEST(ZevrowinTest, DesktopEntryAndIconBesideThePrograms) {
  fs::path bin = ZEVRO_BUILT_PROGRAM_DIR;
  std::ifstream in(bin / "zevrowin.desktop");
  ASSERT_TRUE(in);
  std::stringstream entry;
  entry << in.rdbuf();
  EXPECT_NE(entry.str().find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(entry.str().find("Exec=" + (bin / "zevrowin").string() + "\n"), std::string::npos);
  EXPECT_NE(entry.str().find("Icon=" + (bin / "zevrowin.png").string() + "\n"), std::string::npos);
  QImage icon(QString::fromStdString((bin / "zevrowin.png").string()));
  ASSERT_EQ(icon.size(), QSize(32, 32));
  EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32).pixel(2, 1),
            0xFF000000u | CacheIcon().palette[0]);
}

}  // namespace
}  // namespace zevro
