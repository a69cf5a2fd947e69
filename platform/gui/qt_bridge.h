// The Qt side of the layer's objects, for the layer itself and for tests
// that look at widgets. Program code does not include this.
#ifndef ZEVRO_PLATFORM_GUI_QT_BRIDGE_H_
#define ZEVRO_PLATFORM_GUI_QT_BRIDGE_H_

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QValidator>
#include <QWidget>
#include <map>

#include "platform/gui/dialog_template.h"
#include "platform/gui/icon.h"
#include "platform/gui/window.h"

namespace zevro {

struct TWindow::Impl {
  QPointer<QWidget> widget;
  // A destroyed widget whose deletion waits for the event loop, because it
  // was destroyed from one of its own handlers.
  QPointer<QWidget> pending_delete;
  // Controls by id (the first of an id counts).
  std::map<int, QPointer<QWidget>> items;
  // Our timer ids to Qt's.
  std::map<unsigned, int> timers;
  // The painter of the paint message being handled, or nullptr.
  QPainter* painter = nullptr;
  // Depth of handlers of this window that are running.
  int busy = 0;
  DialogBaseUnits base_units;
};

// Keeps a window marked busy while one of its handlers runs.
class BusyScope {
 public:
  explicit BusyScope(TWindow& window) : impl_(window.impl()) { ++impl_.busy; }
  ~BusyScope() { --impl_.busy; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  TWindow::Impl& impl_;
};

inline QWidget* WidgetOf(const TWindow& window) { return window.impl().widget; }

// The control with `id`, or nullptr. A push button carries the property
// "zevro_default": whether the template made it the default push button.
QWidget* GetDlgItem(const TWindow& window, int id);

// The picture of an icon (transparent where it has no colour).
QImage IconImage(const IconResource& icon);

// The palette of dialogs: the 3-D look's when it is on, else Qt's.
QPalette DialogPalette();
// Gives a new dialog or control the 3-D look when it is on.
void ApplyCtl3d(QWidget* widget);

// What the user may type into a single-line edit: one line (no CR or LF,
// which a paste could bring) of at most `limit` bytes of UTF-8 (0: any
// length). Texts that the program sets are not checked.
class EditValidator final : public QValidator {
 public:
  explicit EditValidator(QObject* parent) : QValidator(parent) {}
  void set_limit(qsizetype limit) { limit_ = limit; }
  State validate(QString& input, int&) const override {
    if (input.contains(QChar('\n')) || input.contains(QChar('\r'))) return Invalid;
    return limit_ == 0 || input.toUtf8().size() <= limit_ ? Acceptable : Invalid;
  }

 private:
  qsizetype limit_ = 0;
};

// Hands a Qt timer event of `window` to its WM_TIMER response.
void DeliverTimer(TWindow& window, int qt_timer_id);

// Base units of a font, as the platform computes them: the average width of
// the letters A-Z and a-z, rounded, and the font's height.
DialogBaseUnits BaseUnitsOf(const QFont& font);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_QT_BRIDGE_H_
