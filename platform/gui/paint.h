// Painting in a WM_PAINT response, in the platform's terms: a paint context
// for the window (BeginPaint to EndPaint), solid brushes, the system
// colours, rectangles and icons.
#ifndef ZEVRO_PLATFORM_GUI_PAINT_H_
#define ZEVRO_PLATFORM_GUI_PAINT_H_

#include <cstdint>

#include "platform/gui/dialog_template.h"
#include "platform/gui/icon.h"
#include "platform/gui/window.h"

namespace zevro {

// 0x00BBGGRR, as the platform packs colours.
using COLORREF = uint32_t;
inline constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
  return COLORREF{r} | (COLORREF{g} << 8) | (COLORREF{b} << 16);
}

// System colour indexes.
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;

// The colour of dialogs for `index` (black for an unknown index).
COLORREF GetSysColor(int index);

// A brush is a colour here; it holds no system resource.
struct HBRUSH {
  COLORREF color = RGB(255, 255, 255);
};
inline HBRUSH CreateSolidBrush(COLORREF color) { return HBRUSH{color}; }
inline bool DeleteObject(HBRUSH) { return true; }

// The client area of the window: (0, 0) to its width and height in pixels.
TRect GetClientRect(const TWindow& window);

// BeginPaint on construction, EndPaint on destruction. Valid in a WM_PAINT
// response only; elsewhere it draws nothing. Starts with a white brush and
// a black pen of one pixel.
class TPaintDC {
 public:
  explicit TPaintDC(TWindow& window);
  ~TPaintDC();
  TPaintDC(const TPaintDC&) = delete;
  TPaintDC& operator=(const TPaintDC&) = delete;

  // Selects `brush` and returns the one it replaces.
  HBRUSH SelectObject(HBRUSH brush);
  // Outlines the rectangle with the pen and fills its inside with the
  // brush; right and bottom are one past the outline.
  void Rectangle(int left, int top, int right, int bottom);
  // Draws the icon with its top-left corner at (x, y).
  void DrawIcon(int x, int y, HICON icon);

 private:
  TWindow& window_;
  HBRUSH brush_;
};

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_PAINT_H_
