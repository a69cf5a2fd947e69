// Input for tests: click controls with the mouse, press keys and let
// messages run, all without a display (QT_QPA_PLATFORM=offscreen). Mouse and
// keys arrive as the window system delivers them: at the top-level window,
// which finds the control under the pointer or with the focus, and which a
// modal dialog blocks. The modal dialogs that a command opens are answered
// through the layer's own hook, SetExecDialogHook (platform/gui/dialog.h).
// Only tests link this (zevro_gui_test_input).
#ifndef ZEVRO_TESTS_SUPPORT_GUI_INPUT_H_
#define ZEVRO_TESTS_SUPPORT_GUI_INPUT_H_

#include <functional>
#include <string_view>

#include "platform/gui/dialog.h"
#include "platform/gui/window.h"

class QPoint;
class QWidget;

namespace zevro {

// Presses and releases the left mouse button at the centre of control `id`,
// delivered to the window's top-level window at that point (a check box
// toggles). Returns whether the control was the one under the pointer; false
// also, with nothing pressed, when there is no such control, it is hidden or
// disabled, or its window is not shown.
bool ClickDlgItem(TWindow& window, int id);

// Virtual key codes for SendKey; a letter or digit is its upper-case ASCII
// code ('A', '7').
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
// Keys held with it.
inline constexpr unsigned kShiftKey = 1;
inline constexpr unsigned kControlKey = 2;
inline constexpr unsigned kAltKey = 4;
// Presses and releases a key at the window's top-level window, which hands
// it to the control that has the focus (or to the window itself); shortcuts
// such as Alt and a mnemonic are seen first. A letter without Control or Alt
// carries its character (upper case with Shift).
void SendKey(TWindow& window, int virtual_key, unsigned held = 0);
// Types a UTF-8 text, one key press and release per character.
void TypeText(TWindow& window, std::string_view text);
// The same for a Qt widget's window: presses and releases the left mouse
// button at `at` in `control`, delivered to its top-level window at that
// point; returns whether the window's hit-testing picked `control` there.
bool ClickWidgetAt(QWidget* control, const QPoint& at);
// Moves the mouse, no button held, to `at` in `control`, delivered to its
// top-level window at that point (where it may rest for a tool tip).
void MoveMouseTo(QWidget* control, const QPoint& at);
// Types a UTF-8 text at the top-level window of `widget`.
void TypeText(QWidget* widget, std::string_view text);
// Presses and releases a key at the top-level window of `widget`, as
// SendKey above does for a window of the layer.
void SendKey(QWidget* widget, int virtual_key, unsigned held = 0);
// Sends the window's close box (what the system menu's Close does).
void SendCloseBox(TWindow& window);

// Processes messages until `done` is true or `timeout_ms` have passed;
// returns `done()`.
bool PumpMessagesUntil(const std::function<bool()>& done, int timeout_ms);

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_GUI_INPUT_H_
