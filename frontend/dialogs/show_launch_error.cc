#include "frontend/dialogs/show_launch_error.h"

#include <cstdint>
#include <optional>

#include "frontend/logic/error_caption.h"
#include "platform/gui/message_box.h"

namespace zevro {

void ShowLaunchError(uint16_t code, LaunchContext context, TWindow* owner) {
  if (std::optional<LaunchMessage> message = LaunchErrorMessage(code, context)) {
    MessageBox(owner, message->text, kErrorCaption, message->type);
  }
}

}  // namespace zevro
