// Messages to the controls of a dialog, by control id, as the platform
// names them. Texts are UTF-8 bytes; they are converted at the widgets.
#ifndef ZEVRO_PLATFORM_GUI_DIALOG_ITEMS_H_
#define ZEVRO_PLATFORM_GUI_DIALOG_ITEMS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gui/window.h"

namespace zevro {

inline constexpr unsigned BM_GETCHECK = WM_USER + 0;    // 1024
inline constexpr unsigned BM_SETCHECK = WM_USER + 1;    // 1025
inline constexpr unsigned EM_LIMITTEXT = WM_USER + 21;  // 1045

// Check states.
inline constexpr unsigned BST_UNCHECKED = 0;
inline constexpr unsigned BST_CHECKED = 1;
inline constexpr unsigned BST_INDETERMINATE = 2;

// Sends `message` to the control `id` of `dialog`:
// - WM_SETTEXT: `lparam` points to a zero-terminated text; returns 1.
// - WM_GETTEXT: copies the text into the buffer at `lparam` of `wparam`
//   bytes, zero-terminated and cut so that no character is split; returns
//   the number of bytes copied before the zero.
// - WM_GETTEXTLENGTH: the length of the text in bytes, without the zero.
// - EM_LIMITTEXT: the user may insert (type, paste, drop) only as much as
//   keeps the text within `wparam` bytes (0: no limit); deleting is always
//   possible. A text set by the program is not cut.
// - BM_GETCHECK: the check state; BM_SETCHECK: sets it from `wparam`.
// Returns 0 when there is no such control or the message does not apply.
intptr_t SendDlgItemMessage(TWindow& dialog, int id, unsigned message, uintptr_t wparam,
                            intptr_t lparam);

void SetDlgItemText(TWindow& dialog, int id, std::string_view text);
// The text of the control as WM_GETTEXT gives it into a buffer of
// `buffer_size` bytes: at most buffer_size - 1 bytes, never half a
// character.
std::string GetDlgItemText(TWindow& dialog, int id, size_t buffer_size);
// The whole text of the control: WM_GETTEXTLENGTH, then WM_GETTEXT into a
// buffer of that size and one more byte.
std::string GetDlgItemText(TWindow& dialog, int id);

// Sets the check state: 0 clears the box, 1 checks it, and any other value
// shows it grey (BST_INDETERMINATE) until the user clicks it.
void CheckDlgButton(TWindow& dialog, int id, unsigned check);
unsigned IsDlgButtonChecked(TWindow& dialog, int id);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_DIALOG_ITEMS_H_
