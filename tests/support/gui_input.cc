/*
 * Turns a test's request into window-system events on the QWindow of the control's top-level
 * widget. The click functions map a point to top-level coordinates, note which child lies there
 * and then call PressAndRelease; the key functions leave the choice of receiver to the focus.
 * WindowOf gates both kinds, so a window that is not shown gets no input. An event is handled
 * before its call returns and may destroy widgets, which is why QPointer guards stand around the
 * calls.
 */
#include "tests/support/gui_input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include "platform/gui/qt_bridge.h"

// The window system's entry points for input, as Qt's own test library
// reaches them (exported by QtGui): events go through the application's
// modal checks, shortcut handling and the window's hit-testing, and are
// handled before these calls return.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key,
                                    Qt::KeyboardModifiers mods, const QString& text = QString(),
                                    bool autorep = false, ushort count = 1);
QT_END_NAMESPACE

namespace zevro {
namespace {

// The window-system side of a top-level widget: where mouse and keys arrive.
QWindow* WindowOf(QWidget* widget) {
  QWidget* top = widget == nullptr ? nullptr : widget->window();
  // A widget that was shown and then hidden keeps its native window, so a non-null handle alone
  // does not prove that it can take input.
  if (top == nullptr || !top->isVisible()) return nullptr;
  return top->windowHandle();
}

// Time stamps of the events made here, far enough apart that two clicks are
// never taken for a double click.
ulong NextTimestamp() {
  static ulong timestamp = 0;
  // Press and release each take a stamp, so the first click gets 1000 and 2000 and the next press
  // 3000. That is well beyond Qt's default double-click interval of 400 ms.
  timestamp += 1000;
  return timestamp;
}

void PressAndRelease(QWindow* window, const QPoint& at) {
  const QPointF local(at);
  const QPointF global = window->mapToGlobal(at);
  // The state argument holds the buttons down after the event: the left one for the press, none
  // for the release.
  qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton,
                      QEvent::MouseButtonPress, Qt::NoModifier, static_cast<int>(NextTimestamp()));
  qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton,
                      QEvent::MouseButtonRelease, Qt::NoModifier,
                      static_cast<int>(NextTimestamp()));
}

}  // namespace

bool ClickDlgItem(TWindow& window, int id) {
  QWidget* control = GetDlgItem(window, id);
  if (control == nullptr || !control->isEnabled() || !control->isVisible()) return false;
  QWidget* top = control->window();
  QWindow* handle = WindowOf(top);
  if (handle == nullptr) return false;
  const QPoint centre = control->mapTo(top, control->rect().center());
  // Looked up before the click, because the click may move, hide or delete widgets. childAt gives
  // the innermost child, so a control whose centre is covered by another widget counts as a miss,
  // though the click is still delivered there.
  QPointer<QWidget> hit = top->childAt(centre);
  QPointer<QWidget> guard = control;
  PressAndRelease(handle, centre);
  return hit != nullptr && hit == guard;
}

void SendKey(TWindow& window, int virtual_key, unsigned held) {
  SendKey(WidgetOf(window), virtual_key, held);
}

void SendKey(QWidget* widget, int virtual_key, unsigned held) {
  QWindow* handle = WindowOf(widget);
  if (handle == nullptr) return;
  Qt::KeyboardModifiers modifiers;
  if (held & kShiftKey) modifiers |= Qt::ShiftModifier;
  if (held & kControlKey) modifiers |= Qt::ControlModifier;
  if (held & kAltKey) modifiers |= Qt::AltModifier;
  struct NamedKey {
    int virtual_key;
    Qt::Key key;
    const char* text;  // what the key types
  };
  static constexpr NamedKey kNamedKeys[] = {
      {VK_BACK, Qt::Key_Backspace, "\b"}, {VK_TAB, Qt::Key_Tab, "\t"},
      {VK_RETURN, Qt::Key_Return, "\r"},  {VK_ESCAPE, Qt::Key_Escape, "\x1b"},
      {VK_END, Qt::Key_End, ""},          {VK_HOME, Qt::Key_Home, ""},
      {VK_LEFT, Qt::Key_Left, ""},        {VK_RIGHT, Qt::Key_Right, ""},
      {VK_INSERT, Qt::Key_Insert, ""},    {VK_DELETE, Qt::Key_Delete, "\x7f"},
  };
  // Letters and digits need no table entry: Qt's key codes for them are the same upper-case ASCII
  // codes, 'A' being 0x41 in both.
  int key = virtual_key;
  QString text;
  bool named = false;
  for (const NamedKey& k : kNamedKeys) {
    if (k.virtual_key != virtual_key) continue;
    key = k.key;
    text = QString::fromLatin1(k.text);
    named = true;
  }
  // The named test matters because some virtual codes are also printable ASCII: VK_LEFT is 0x25,
  // which would otherwise type "%". With Control or Alt the text stays empty. Plain 'A' types "a",
  // and with kShiftKey "A".
  if (!named && (held & (kControlKey | kAltKey)) == 0 && virtual_key > 0x20 && virtual_key < 0x7F) {
    QChar c(virtual_key);
    text = (held & kShiftKey) ? QString(c.toUpper()) : QString(c.toLower());
  }
  // The press alone may close and destroy the window, as Escape can in a dialog; the release is
  // then dropped.
  QPointer<QWindow> guard = handle;
  qt_handleKeyEvent(handle, QEvent::KeyPress, key, modifiers, text);
  if (guard != nullptr) qt_handleKeyEvent(handle, QEvent::KeyRelease, key, modifiers, text);
}

bool ClickWidgetAt(QWidget* control, const QPoint& at) {
  if (control == nullptr || !control->isEnabled() || !control->isVisible()) return false;
  QWidget* top = control->window();
  QWindow* handle = WindowOf(top);
  if (handle == nullptr) return false;
  const QPoint point = control->mapTo(top, at);
  QPointer<QWidget> hit = top->childAt(point);
  QPointer<QWidget> guard = control;
  PressAndRelease(handle, point);
  return hit != nullptr && hit == guard;
}

// Unlike the click functions this accepts a disabled control, and it reports nothing about what
// lies under the pointer.
void MoveMouseTo(QWidget* control, const QPoint& at) {
  QWindow* handle = WindowOf(control);
  if (handle == nullptr) return;
  const QPointF local(control->mapTo(control->window(), at));
  qt_handleMouseEvent(handle, local, handle->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                      QEvent::MouseMove, Qt::NoModifier, static_cast<int>(NextTimestamp()));
}

void TypeText(TWindow& window, std::string_view text) { TypeText(WidgetOf(window), text); }

void TypeText(QWidget* widget, std::string_view text) {
  const QString chars = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  for (QChar c : chars) {
    // Fetched anew for each character, since the one before may have hidden the window; the rest
    // of the text is then not typed.
    QWindow* handle = WindowOf(widget);
    if (handle == nullptr) return;
    // The key of a character is its upper-case code; Qt keys are Latin-1.
    const int code = c.toUpper().unicode();
    // For example é goes as key 0xC9, the code of É, while € (0x20AC) goes as Key_unknown. The
    // text argument still carries the exact character, so a capital needs no Shift modifier.
    const int key = code < 0x100 ? code : static_cast<int>(Qt::Key_unknown);
    QPointer<QWindow> guard = handle;
    qt_handleKeyEvent(handle, QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    if (guard != nullptr)
      qt_handleKeyEvent(handle, QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
  }
}

void SendCloseBox(TWindow& window) {
  if (QWidget* widget = WidgetOf(window)) {
    // Sent straight to the widget, past the window handle and its visibility check. Only the close
    // handler runs; sending the event does not itself hide the window as QWidget::close would.
    QCloseEvent close;
    QApplication::sendEvent(widget, &close);
  }
}

bool PumpMessagesUntil(const std::function<bool()>& done, int timeout_ms) {
  QDeadlineTimer deadline(timeout_ms);
  // The condition is tested first, so one that already holds processes no messages.
  while (!done() && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents leaves objects passed to deleteLater waiting when no event loop is running, so
    // a condition that waits for a widget to go needs this.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(1);
  }
  return done();
}

}  // namespace zevro
