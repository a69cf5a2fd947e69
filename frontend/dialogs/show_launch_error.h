// The launch-error message as a message box of the front end.
#ifndef ZEVRO_FRONTEND_DIALOGS_SHOW_LAUNCH_ERROR_H_
#define ZEVRO_FRONTEND_DIALOGS_SHOW_LAUNCH_ERROR_H_

#include <cstdint>

#include "frontend/logic/launch_error.h"

namespace zevro {

class TWindow;

// Shows LaunchErrorMessage(code, context) as a message box owned by `owner`
// with the caption kErrorCaption, or nothing. At most one box.
void ShowLaunchError(uint16_t code, LaunchContext context, TWindow* owner);

}  // namespace zevro

#endif  // ZEVRO_FRONTEND_DIALOGS_SHOW_LAUNCH_ERROR_H_
