// zevro_icon_png FILE: writes the icon "CACHE" as a PNG file, for the
// desktop entry.
#include <QImage>
#include <cstdio>

#include "frontend/resources/resources.h"
#include "platform/gui/qt_bridge.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zevro_icon_png FILE\n");
    return 2;
  }
  QImage image = zevro::IconImage(zevro::CacheIcon());
  if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "zevro_icon_png: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
