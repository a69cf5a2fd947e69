// Hooks and drivers for tests: answer the modal dialogs that a command
// opens, click controls, press keys and let messages run, all without a
// display (QT_QPA_PLATFORM=offscreen).
#ifndef ZEVRO_PLATFORM_GUI_TEST_HOOKS_H_
#define ZEVRO_PLATFORM_GUI_TEST_HOOKS_H_

#include <functional>

#include "platform/gui/dialog.h"
#include "platform/gui/window.h"

namespace zevro {

// Called with each dialog that ExecDialog runs, once it is set up and its
// modal run has begun. The hook may read and change its controls, click
// them and end it. A dialog that the hook leaves open is ended with
// kDialogLeftOpen, so that a test never waits for a user.
using ExecDialogHook = std::function<void(TDialog&)>;
inline constexpr int kDialogLeftOpen = -2;
// Installs the hook; an empty function removes it.
void SetExecDialogHook(ExecDialogHook hook);
const ExecDialogHook& CurrentExecDialogHook();

// Clicks the control `id` as the user would (a check box toggles). False
// when there is no such control or it is hidden or disabled.
bool ClickDlgItem(TWindow& window, int id);

// Virtual key codes for SendKey.
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_ESCAPE = 0x1B;
// Presses and releases a key in the window, as typed into the control that
// has the focus (or the window itself).
void SendKey(TWindow& window, int virtual_key);
// Sends the window's close box (what the system menu's Close does).
void SendCloseBox(TWindow& window);

// Processes messages until `done` is true or `timeout_ms` have passed;
// returns `done()`.
bool PumpMessagesUntil(const std::function<bool()>& done, int timeout_ms);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_TEST_HOOKS_H_
