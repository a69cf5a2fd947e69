// MessageBox of the platform: a modal box with a caption, a text and the
// buttons and icon given by the type value (platform/message_box_type.h).
// No Qt type appears here.
#ifndef ZEVRO_PLATFORM_GUI_MESSAGE_BOX_H_
#define ZEVRO_PLATFORM_GUI_MESSAGE_BOX_H_

#include <functional>
#include <string>
#include <string_view>

#include "platform/message_box_type.h"

namespace zevro {

class TWindow;

struct MessageBoxRecord {
  TWindow* owner = nullptr;
  std::string text;     // UTF-8; a CR (13) breaks the line
  std::string caption;  // UTF-8
  unsigned type = 0;
};

// Shows the box and returns the answer. Without a display (no DISPLAY nor
// WAYLAND_DISPLAY, or the offscreen or minimal Qt platform) it writes
// "caption: text" as one line to standard error and returns IDOK at once.
// With a hook installed the hook gets the box instead and gives the answer.
int MessageBox(TWindow* owner, std::string_view text, std::string_view caption, unsigned type);

// Installs a hook that receives every box; an empty function removes it.
using MessageBoxHook = std::function<int(const MessageBoxRecord&)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_MESSAGE_BOX_H_
