// Where a new window goes beside another on the screen, for a window that
// no window manager places (the help viewer beside the main window).
// Plain arithmetic on screen rectangles, no Qt.
#ifndef ZEVRO_PLATFORM_GUI_WINDOW_PLACEMENT_H_
#define ZEVRO_PLATFORM_GUI_WINDOW_PLACEMENT_H_

#include <optional>
#include <string>
#include <string_view>

namespace zevro {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};

// The space left between the two windows, in pixels.
inline constexpr int kBesideGap = 8;

// The place of a window of `width` x `height` beside `owner` on `screen`,
// kBesideGap apart: right of it, top edges level, where that fits on the
// screen once moved up or down as far as the screen needs; else left of it;
// else below it, else above it, left edges level or moved sideways as far
// as needed. Where no side fits, the side with the most room, moved onto
// the screen (its top-left corner first, where it is larger).
ScreenRect PlaceBeside(const ScreenRect& owner, int width, int height, const ScreenRect& screen);

// The largest coordinate or size taken, far beyond any screen: sums of two
// never overflow.
inline constexpr int kMaxScreenCoordinate = 1 << 20;

// "X,Y,WIDTH,HEIGHT" as decimal numbers (X and Y may be negative, WIDTH and
// HEIGHT positive), none beyond kMaxScreenCoordinate; else nullopt.
std::optional<ScreenRect> ParseScreenRect(std::string_view text);
std::string FormatScreenRect(const ScreenRect& rect);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_WINDOW_PLACEMENT_H_
