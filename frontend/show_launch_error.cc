/*
 * Shows the message box for a failed program start over `owner`; a code without a message shows
 * nothing.
 */
#include "frontend/show_launch_error.h"

#include <cstdint>
#include <optional>

#include "platform/gui/message_box.h"

namespace zevro {

void ShowLaunchError(uint16_t code, int context, TWindow* owner) {
  if (std::optional<LaunchMessage> message = LaunchErrorMessage(code, context)) {
    MessageBox(owner, message->text, kLaunchErrorCaption, message->type);
  }
}

}  // namespace zevro
