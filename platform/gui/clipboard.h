// The clipboard's text, for programs that take input from it.
#ifndef ZEVRO_PLATFORM_GUI_CLIPBOARD_H_
#define ZEVRO_PLATFORM_GUI_CLIPBOARD_H_

#include <optional>
#include <string>
#include <string_view>

namespace zevro {

// The clipboard's text as UTF-8, or nullopt when it holds no text (or there
// is no application object).
std::optional<std::string> ClipboardText();
// Puts a UTF-8 text on the clipboard; false without an application object.
bool SetClipboardText(std::string_view text);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_CLIPBOARD_H_
