#include "platform/gui/qt_bridge.h"

#include <QFontMetrics>

namespace zevro {

QWidget* GetDlgItem(const TWindow& window, int id) {
  auto it = window.impl().items.find(id);
  return it == window.impl().items.end() ? nullptr : it->second.data();
}

QImage IconImage(const IconResource& icon) {
  QImage image(icon.width, icon.height, QImage::Format_ARGB32);
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) image.setPixel(x, y, IconPixel(icon, x, y));
  }
  return image;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  QFontMetrics metrics(font);
  int letters =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return DialogBaseUnits{(letters / 26 + 1) / 2, metrics.height()};
}

}  // namespace zevro
