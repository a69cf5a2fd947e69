// The command of button 103: take a URL from the clipboard, ask whether to
// remove it, and on "Ja" delete its cached file (TRemoveUrlDialog).
#include <optional>
#include <string>

#include "frontend/dialogs/cache_window.h"
#include "frontend/dialogs/remove_url_dialog.h"
#include "frontend/logic/error_caption.h"
#include "frontend/logic/removal.h"
#include "frontend/resources/resource_ids.h"
#include "platform/ansi.h"
#include "platform/gui/application.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/message_box.h"

namespace zevro {
namespace {

// The clipboard's text in Windows-1252 up to its first zero byte, as the
// platform hands CF_TEXT over; nullopt when there is no text or it holds a
// character that the code page cannot hold.
std::optional<std::string> CopiedText() {
  std::optional<std::string> utf8 = ClipboardText();
  if (!utf8) return std::nullopt;
  // A zero byte in UTF-8 is always the character U+0000.
  const size_t end = utf8->find('\0');
  if (end != std::string::npos) utf8->resize(end);
  return Utf8ToAnsi(*utf8);
}

}  // namespace

void TCacheWindow::RemoveUrl(RTMessage) {
  RemoveUrlState& state = remove_url_state_;
  state.url_to_remove.clear();
  std::optional<std::string> copied = CopiedText();
  state.clipboard_text = copied.value_or(std::string());
  // Refused alike: no text, a text the code page cannot hold, more than 160
  // characters, and one that does not begin with "HTTP://" once folded.
  const std::optional<ShortString> url =
      copied ? CheckClipboardText(state.clipboard_text) : std::nullopt;
  if (!url) {
    MessageBox(this, kNoUrlText, kErrorCaption, kNoUrlType);
    return;
  }
  state.url_to_remove = *url;
  GetApplication()->ExecDialog(new TRemoveUrlDialog(this, kRemoveUrlTemplate, state));
}

}  // namespace zevro
