#include "platform/gui/test_hooks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QThread>

#include "platform/gui/qt_bridge.h"

namespace zevro {
namespace {

// Made on first use and never deleted, so the hook is still usable while other statics are being
// destroyed at exit.
ExecDialogHook& Hook() {
  static auto* hook = new ExecDialogHook;
  return *hook;
}

}  // namespace

void SetExecDialogHook(ExecDialogHook hook) { Hook() = std::move(hook); }

// Refers to the live hook, not a copy: a later SetExecDialogHook changes what a held reference
// sees.
const ExecDialogHook& CurrentExecDialogHook() { return Hook(); }

bool ClickDlgItem(TWindow& window, int id) {
  auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(window, id));
  if (button == nullptr || !button->isEnabled() || button->isHidden()) return false;
  button->click();
  return true;
}

void SendKey(TWindow& window, int virtual_key) {
  QWidget* widget = WidgetOf(window);
  if (widget == nullptr) return;
  int key = virtual_key == VK_RETURN   ? Qt::Key_Return
            : virtual_key == VK_ESCAPE ? Qt::Key_Escape
            : virtual_key == VK_TAB    ? Qt::Key_Tab
                                       : virtual_key;
  QWidget* target = widget->focusWidget() != nullptr ? widget->focusWidget() : widget;
  QPointer<QWidget> guard = target;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  if (guard == nullptr) return;
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

void SendCloseBox(TWindow& window) {
  if (QWidget* widget = WidgetOf(window)) {
    QCloseEvent close;
    QApplication::sendEvent(widget, &close);
  }
}

bool PumpMessagesUntil(const std::function<bool()>& done, int timeout_ms) {
  QDeadlineTimer deadline(timeout_ms);
  // `done` is asked first, so a condition that already holds costs no event processing, and a
  // timeout of 0 only tests it.
  while (!done() && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents leaves deleteLater requests of the current loop level waiting; sending them
    // here lets widgets that TWindow::Destroy put off really go.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(1);
  }
  // Asked once more, so that work finished in the last pass before the deadline still counts.
  return done();
}

}  // namespace zevro
