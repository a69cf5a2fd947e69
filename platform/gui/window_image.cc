/*
 * Grabs the widget's own painting into a pixmap, then draws a frame, a caption with icon and
 * title, and that pixmap into a larger image, which is saved.
 */
#include "platform/gui/window_image.h"

#include <QFont>
#include <QIcon>
#include <QPixmap>

#include "platform/gui/qt_bridge.h"

namespace zevro {
namespace {

constexpr int kBorder = 4;
constexpr int kCaptionHeight = 20;

// The dark lines come second, so the two corners shared with the light lines end up dark.
void Draw3dEdge(QPainter& p, const QRect& r, const QColor& light, const QColor& dark) {
  p.setPen(light);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(dark);
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

bool SaveWindowImage(TWindow& window, const std::string& path) {
  QWidget* widget = WidgetOf(window);
  if (widget == nullptr) return false;
  // A window not shown yet may still lack its final style and font.
  widget->ensurePolished();
  QPixmap client = widget->grab();
  QPalette palette = DialogPalette();
  // A client area of 200 by 100 gives an image of 208 by 128.
  QImage image(client.width() + 2 * kBorder, client.height() + 2 * kBorder + kCaptionHeight,
               QImage::Format_RGB32);
  image.fill(palette.color(QPalette::Button));
  QPainter p(&image);
  QRect outer(0, 0, image.width() - 1, image.height() - 1);
  Draw3dEdge(p, outer, palette.color(QPalette::Light), Qt::black);
  Draw3dEdge(p, outer.adjusted(1, 1, -1, -1), palette.color(QPalette::Midlight),
             palette.color(QPalette::Dark));
  QRect caption(kBorder, kBorder, client.width(), kCaptionHeight - 1);
  p.fillRect(caption, QColor(0x00, 0x00, 0x80));
  // The title starts at x = 8; a 16-pixel icon covers x = 6 to 21 and moves it to 26.
  int text_left = caption.left() + 4;
  QIcon icon = widget->windowIcon();
  if (!icon.isNull()) {
    p.drawPixmap(caption.left() + 2, caption.top() + 1, icon.pixmap(16, 16));
    text_left += 18;
  }
  QFont font = widget->font();
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(text_left, caption.top(), caption.right() - text_left, caption.height()),
             Qt::AlignVCenter | Qt::AlignLeft, widget->windowTitle());
  // The caption fills rows 4 to 22 and the client starts at 24, leaving one row of face colour
  // between them.
  p.drawPixmap(kBorder, kBorder + kCaptionHeight, client);
  p.end();
  return image.save(QString::fromUtf8(path.c_str()), "PNG");
}

}  // namespace zevro
