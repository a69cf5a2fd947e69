/*
 * Gives dialogs a grey, raised look by applying Qt's "Windows" style and a fixed palette.
 * Registration and auto-subclassing are process-wide flags that must both be set, in that order,
 * before ApplyCtl3d changes a widget; until then DialogPalette returns the application's palette.
 */
#include "platform/gui/ctl3d.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include "platform/gui/qt_bridge.h"

namespace zevro {
namespace {

bool registered = false;
bool auto_subclass = false;
QStyle* style = nullptr;

QPalette ClassicPalette() {
  const QColor face(0xC0, 0xC0, 0xC0), light(0xFF, 0xFF, 0xFF), midlight(0xDF, 0xDF, 0xDF),
      dark(0x80, 0x80, 0x80), shadow(0x00, 0x00, 0x00), text(0x00, 0x00, 0x00),
      highlight(0x00, 0x00, 0x80);
  QPalette p(text, face, light, dark, QColor(0xA0, 0xA0, 0xA0), text, light, light, face);
  p.setColor(QPalette::Midlight, midlight);
  p.setColor(QPalette::Shadow, shadow);
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, light);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, dark);
  }
  return p;
}

}  // namespace

bool Ctl3dRegister() {
  registered = true;
  return true;
}

bool Ctl3dAutoSubclass() {
  if (!registered) return false;
  auto_subclass = true;
  return true;
}

bool Ctl3dUnregister() {
  bool was = registered;
  registered = false;
  auto_subclass = false;
  // QWidget::setStyle leaves ownership here, so a widget still using the style would keep a
  // dangling pointer. Clearing the variable lets a later ApplyCtl3d create the style anew.
  delete style;
  style = nullptr;
  return was;
}

bool Ctl3dEnabled() { return registered && auto_subclass; }

QPalette DialogPalette() {
  if (Ctl3dEnabled()) return ClassicPalette();
  return QApplication::palette();
}

void ApplyCtl3d(QWidget* widget) {
  if (!Ctl3dEnabled() || widget == nullptr) return;
  if (style == nullptr) style = QStyleFactory::create("Windows");
  if (style != nullptr) widget->setStyle(style);
  // Child controls inherit the palette from their window.
  if (widget->isWindow()) widget->setPalette(ClassicPalette());
}

}  // namespace zevro
