// Dialog templates as data, in the platform's terms: a window style, a
// caption, a place and size in dialog units, and the controls in template
// order, each with its class, style, id, text and place. Programs register
// their templates by name; dialogs are created from a registered name.
//
// Dialog units are converted with the dialog font's average character width
// w and height h, rounded as the platform rounds: x pixels = MulDiv(x, w, 4),
// y pixels = MulDiv(y, h, 8).
#ifndef ZEVRO_PLATFORM_GUI_DIALOG_TEMPLATE_H_
#define ZEVRO_PLATFORM_GUI_DIALOG_TEMPLATE_H_

#include <cstdint>
#include <span>
#include <string_view>

namespace zevro {

// Window styles.
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_GROUP = 0x00020000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;  // on a top-level window
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;  // on a top-level window
inline constexpr uint32_t DS_MODALFRAME = 0x00000080;
// Button styles (the low four bits).
inline constexpr uint32_t BS_PUSHBUTTON = 0x0;
inline constexpr uint32_t BS_DEFPUSHBUTTON = 0x1;
inline constexpr uint32_t BS_AUTOCHECKBOX = 0x3;
inline constexpr uint32_t BS_GROUPBOX = 0x7;
// Edit styles.
inline constexpr uint32_t ES_LEFT = 0x0000;
inline constexpr uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr uint32_t ES_READONLY = 0x0800;
// Static styles (the low four bits).
inline constexpr uint32_t SS_LEFT = 0x0;
inline constexpr uint32_t SS_CENTER = 0x1;
inline constexpr uint32_t SS_RIGHT = 0x2;
inline constexpr uint32_t SS_ICON = 0x3;

enum class ControlClass { kButton, kEdit, kStatic };

struct ControlTemplate {
  int id = -1;
  ControlClass kind = ControlClass::kStatic;
  // UTF-8. "&" marks the mnemonic of a button. For an SS_ICON static, the
  // name of the icon resource.
  std::string_view text;
  int x = 0, y = 0, w = 0, h = 0;  // dialog units
  uint32_t style = WS_CHILD | WS_VISIBLE;
};

struct DialogTemplate {
  std::string_view name;           // matched without regard to case
  std::string_view class_name;     // window class; empty for the dialog class
  std::string_view caption;        // UTF-8
  int x = 0, y = 0, w = 0, h = 0;  // dialog units; w and h are the client size
  uint32_t style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  std::span<const ControlTemplate> controls;
};

// Registers a template under its name; the template must outlive the
// program (static data). A later template of the same name replaces it.
void RegisterDialogTemplate(const DialogTemplate& dialog);
// The registered template, or nullptr.
const DialogTemplate* FindDialogTemplate(std::string_view name);

// The dialog font's base units.
struct DialogBaseUnits {
  int width = 0;   // average character width, pixels
  int height = 0;  // character height, pixels
};

// A rectangle in pixels; right and bottom are one past the last pixel.
struct TRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// a * b / c, rounded to the nearest integer, halves away from zero (the
// platform's MulDiv); -1 when c is 0 or the result does not fit an int.
int MulDiv(int a, int b, int c);

// A template item's place in dialog units to pixels with the given base
// units. As the platform's dialog manager places items, each of x, y, the
// width and the height is converted on its own with MulDiv.
TRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int w, int h);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_DIALOG_TEMPLATE_H_
