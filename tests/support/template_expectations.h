// What a dialog template must make, control by control, for the tables of
// the written behaviour.
#ifndef ZEVRO_TESTS_SUPPORT_TEMPLATE_EXPECTATIONS_H_
#define ZEVRO_TESTS_SUPPORT_TEMPLATE_EXPECTATIONS_H_

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <span>
#include <string>

#include "platform/gui/qt_bridge.h"

namespace zevro {

// kDefPush differs from kPush only in the button's zevro_default property; kIcon is a label that
// must hold a picture.
enum class Kind { kPush, kDefPush, kCheck, kEdit, kText, kGroup, kIcon };

// One row of a table, looked up by id. For kIcon the text, w and h are not compared; for the other
// kinds text must not be null.
struct ControlExpectation {
  int id;
  Kind kind;
  const char* text;
  int x, y, w, h;  // dialog units
  bool tab_stop;
  bool shown = true;
  bool enabled = true;
};

// Dialog units to pixels as the platform converts them: the nearest whole
// pixel, halves away from zero. `base` is a base unit, `per_base` the dialog
// units in it (4 across, 8 down).
inline int Px(int dialog_units, int base, int per_base) {
  // The division is done in double to keep the half that lround needs: 3 units with a base of 6
  // and 4 per base give 4.5, so 5, where integer division would give 4.
  return static_cast<int>(std::lround(static_cast<double>(dialog_units) * base / per_base));
}
inline int PxX(const DialogBaseUnits& units, int x) { return Px(x, units.width, 4); }
inline int PxY(const DialogBaseUnits& units, int y) { return Px(y, units.height, 8); }

inline QString TextOf(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  return {};
}

// A missing widget or control, or a failed ASSERT in the switch, returns at once and leaves the
// later rows unchecked; a failed EXPECT goes on to the next check.
inline void ExpectControls(const TWindow& window,
                           std::span<const ControlExpectation> expectations) {
  QWidget* widget = WidgetOf(window);
  ASSERT_NE(widget, nullptr);
  DialogBaseUnits units = BaseUnitsOf(widget->font());
  for (const ControlExpectation& s : expectations) {
    SCOPED_TRACE("control " + std::to_string(s.id));
    QWidget* c = GetDlgItem(window, s.id);
    ASSERT_NE(c, nullptr);
    auto* push = qobject_cast<QPushButton*>(c);
    switch (s.kind) {
      case Kind::kPush:
      case Kind::kDefPush:
        ASSERT_NE(push, nullptr);
        EXPECT_EQ(push->property("zevro_default").toBool(), s.kind == Kind::kDefPush);
        break;
      case Kind::kCheck:
        EXPECT_NE(qobject_cast<QCheckBox*>(c), nullptr);
        break;
      case Kind::kEdit:
        EXPECT_NE(qobject_cast<QLineEdit*>(c), nullptr);
        break;
      case Kind::kText:
        EXPECT_NE(qobject_cast<QLabel*>(c), nullptr);
        break;
      case Kind::kGroup:
        EXPECT_NE(qobject_cast<QGroupBox*>(c), nullptr);
        break;
      case Kind::kIcon: {
        auto* label = qobject_cast<QLabel*>(c);
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->pixmap().isNull());
        break;
      }
    }
    if (s.kind != Kind::kIcon) {
      EXPECT_EQ(TextOf(c).toStdString(), s.text);
      // Position and size are rounded separately, so with a base width of 6, x = 3 and w = 3 give
      // 5 + 5 = 10, although 6 units alone are 9 pixels.
      EXPECT_EQ(c->geometry(),
                QRect(PxX(units, s.x), PxY(units, s.y), PxX(units, s.w), PxY(units, s.h)));
    } else {
      EXPECT_EQ(c->pos(), QPoint(PxX(units, s.x), PxY(units, s.y)));
    }
    // Only StrongFocus itself counts as a tab stop, not other policies that include tabbing.
    EXPECT_EQ(c->focusPolicy() == Qt::StrongFocus, s.tab_stop);
    // isHidden tells the control's own state, so this also works while the dialog is not on
    // screen.
    EXPECT_EQ(!c->isHidden(), s.shown);
    EXPECT_EQ(c->isEnabled(), s.enabled);
  }
}

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_TEMPLATE_EXPECTATIONS_H_
