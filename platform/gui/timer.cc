/*
 * Maps each window's own timer ids to the ids Qt assigns: SetTimer and KillTimer maintain the map,
 * and DeliverTimer searches it backwards to dispatch WM_TIMER.
 */
#include "platform/gui/timer.h"

#include <climits>

#include "platform/gui/qt_bridge.h"

namespace zevro {

bool SetTimer(TWindow& window, unsigned id, unsigned elapse_ms) {
  QWidget* widget = WidgetOf(window);
  if (widget == nullptr) return false;
  // Otherwise the old Qt timer would tick on with no entry left to stop it by.
  KillTimer(window, id);
  int period = elapse_ms > INT_MAX ? INT_MAX : static_cast<int>(elapse_ms);
  int qt_id = widget->startTimer(period);
  if (qt_id == 0) return false;
  window.impl().timers[id] = qt_id;
  return true;
}

bool KillTimer(TWindow& window, unsigned id) {
  auto& timers = window.impl().timers;
  auto it = timers.find(id);
  if (it == timers.end()) return false;
  if (QWidget* widget = WidgetOf(window)) widget->killTimer(it->second);
  timers.erase(it);
  return true;
}

void DeliverTimer(TWindow& window, int qt_timer_id) {
  for (const auto& [id, qt_id] : window.impl().timers) {
    if (qt_id == qt_timer_id) {
      TMessage msg{WM_TIMER, id, 0, 0};
      // The handler may change the map being walked, so the loop must not continue after this
      // call.
      window.Dispatch(msg);
      return;
    }
  }
}

}  // namespace zevro
