// Window timers: each tick arrives as WM_TIMER (WParam = the timer id) at
// the window's response. Timers end with KillTimer or when the window is
// destroyed.
#ifndef ZEVRO_PLATFORM_GUI_TIMER_H_
#define ZEVRO_PLATFORM_GUI_TIMER_H_

#include "platform/gui/window.h"

namespace zevro {

// Starts (or restarts) timer `id` of the window with a period of
// `elapse_ms`. False when the window has no widget or the timer could not
// be started.
bool SetTimer(TWindow& window, unsigned id, unsigned elapse_ms);
// Stops timer `id`; false when it was not running.
bool KillTimer(TWindow& window, unsigned id);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_TIMER_H_
