// The built zevshot, run in a program directory of its own: it starts,
// renders zevrowin's windows offscreen and ends.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <string>

#include "frontend/resources/resources.h"
#include "tests/support/temp_dir.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

TEST(ZevshotTest, RendersTheWindowsOfZevrowin) {
  const TempDir temp("zevrowin_e2e_");
  ASSERT_FALSE(temp.path().empty());
  fs::path root = temp.path();
  fs::path program = root / "program";
  fs::create_directories(program);
  fs::copy_file(ZEVSHOT_PATH, program / "zevshot");
  fs::path out = root / "out";
  fs::create_directories(out);
  std::string command = std::string("'")
                            .append((program / "zevshot").string())
                            .append("' '")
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
}

}  // namespace
}  // namespace zevro
