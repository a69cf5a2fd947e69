/*
 * Draws on a window through the painter that its Impl holds during a paint message, and converts
 * between Qt's colours and COLORREF. The paint context borrows that painter: it saves the state on
 * construction and restores it on destruction. With no painter set, the drawing calls return
 * without effect.
 */
#include "platform/gui/paint.h"

#include "platform/gui/qt_bridge.h"

namespace zevro {
namespace {

COLORREF ToColorRef(const QColor& c) {
  return RGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
             static_cast<uint8_t>(c.blue()));
}

QColor ToQColor(COLORREF c) {
  // Red is the low byte: 0x00FF0000 gives blue 255, not red.
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

}  // namespace

COLORREF GetSysColor(int index) {
  QPalette p = DialogPalette();
  switch (index) {
    case COLOR_WINDOW:
      return ToColorRef(p.color(QPalette::Base));
    case COLOR_WINDOWTEXT:
      return ToColorRef(p.color(QPalette::WindowText));
    case COLOR_BTNFACE:
      return ToColorRef(p.color(QPalette::Button));
    case COLOR_BTNSHADOW:
      return ToColorRef(p.color(QPalette::Dark));
    case COLOR_BTNTEXT:
      return ToColorRef(p.color(QPalette::ButtonText));
    case COLOR_BTNHIGHLIGHT:
      return ToColorRef(p.color(QPalette::Light));
    default:
      return RGB(0, 0, 0);
  }
}

TRect GetClientRect(const TWindow& window) {
  QWidget* widget = WidgetOf(window);
  if (widget == nullptr) return {};
  return TRect{0, 0, widget->width(), widget->height()};
}

TPaintDC::TPaintDC(TWindow& window) : window_(window) {
  if (QPainter* p = window_.impl().painter) {
    p->save();
    // Width 0 makes a cosmetic pen, one pixel wide whatever the painter's scale.
    p->setPen(QPen(Qt::black, 0));
    p->setBrush(ToQColor(brush_.color));
  }
}

TPaintDC::~TPaintDC() {
  // Balances the constructor's save, so the window's painter must be the same at both ends.
  if (QPainter* p = window_.impl().painter) p->restore();
}

HBRUSH TPaintDC::SelectObject(HBRUSH brush) {
  HBRUSH old = brush_;
  brush_ = brush;
  if (QPainter* p = window_.impl().painter) p->setBrush(ToQColor(brush_.color));
  return old;
}

void TPaintDC::Rectangle(int left, int top, int right, int bottom) {
  QPainter* p = window_.impl().painter;
  if (p == nullptr || right - left < 1 || bottom - top < 1) return;
  // A one-pixel outline reaches one pixel past the size given to drawRect. Rectangle(0, 0, 10, 10)
  // therefore passes 9 by 9 and covers pixels 0 to 9.
  p->drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

void TPaintDC::DrawIcon(int x, int y, HICON icon) {
  QPainter* p = window_.impl().painter;
  if (p == nullptr || icon == nullptr) return;
  p->drawImage(x, y, IconImage(*icon));
}

}  // namespace zevro
