/*
 * Works out where a window of a given size goes beside another, and turns rectangles into text and
 * back. Placement builds four candidate positions, takes the first that lies wholly on the screen,
 * and otherwise forces the roomiest side onto it with the same clamp that lined up the candidates.
 * It is integer arithmetic without shared state.
 */
#include "platform/gui/window_placement.h"

#include <algorithm>
#include <charconv>

namespace zevro {
namespace {

bool Inside(const ScreenRect& r, const ScreenRect& screen) {
  return r.x >= screen.x && r.y >= screen.y && r.x + r.width <= screen.x + screen.width &&
         r.y + r.height <= screen.y + screen.height;
}

// `value` moved into [low, high - size], or to low when it does not fit.
int Clamp(int value, int size, int low, int high) {
  // The outer max decides: size 300 in the range 0 to 200 gives -100 from the min, and the max
  // lifts that to 0.
  return std::max(low, std::min(value, high - size));
}

}  // namespace

ScreenRect PlaceBeside(const ScreenRect& owner, int width, int height, const ScreenRect& screen) {
  const int top = Clamp(owner.y, height, screen.y, screen.y + screen.height);
  const int left = Clamp(owner.x, width, screen.x, screen.x + screen.width);
  // Each side, moved along the owner's edge as far as the screen needs.
  const ScreenRect sides[] = {
      {owner.x + owner.width + kBesideGap, top, width, height},    // right
      {owner.x - kBesideGap - width, top, width, height},          // left
      {left, owner.y + owner.height + kBesideGap, width, height},  // below
      {left, owner.y - kBesideGap - height, width, height},        // above
  };
  // The array order is the preference. An owner at 100,100 of 400 x 300 on a 1280 x 800 screen
  // puts a 600 x 400 window at x = 100 + 400 + 8 = 508, which ends at 1108 and is taken at once.
  for (const ScreenRect& side : sides) {
    if (Inside(side, screen)) return side;
  }
  // Nowhere free: the side with the most room, moved onto the screen.
  const int room[] = {
      screen.x + screen.width - (owner.x + owner.width),
      owner.x - screen.x,
      screen.y + screen.height - (owner.y + owner.height),
      owner.y - screen.y,
  };
  // The index found in `room` selects from `sides`, so both arrays must keep the same order. On a
  // tie max_element gives the first, so right wins over left.
  ScreenRect place = sides[std::max_element(std::begin(room), std::end(room)) - std::begin(room)];
  place.x = Clamp(place.x, width, screen.x, screen.x + screen.width);
  place.y = Clamp(place.y, height, screen.y, screen.y + screen.height);
  return place;
}

std::optional<ScreenRect> ParseScreenRect(std::string_view text) {
  int values[4];
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at == end || *at != ',') return std::nullopt;
      ++at;
    }
    // from_chars takes a minus sign but no plus sign or leading space, and reports a number too
    // large for int as an error, so "10, 20,5,5" is refused at the second number.
    const auto [next, error] = std::from_chars(at, end, values[i]);
    if (error != std::errc() || next == at) return std::nullopt;
    at = next;
  }
  if (at != end || values[2] <= 0 || values[3] <= 0) return std::nullopt;
  for (int value : values) {
    if (value < -kMaxScreenCoordinate || value > kMaxScreenCoordinate) return std::nullopt;
  }
  return ScreenRect{values[0], values[1], values[2], values[3]};
}

std::string FormatScreenRect(const ScreenRect& rect) {
  return std::to_string(rect.x) + "," + std::to_string(rect.y) + "," + std::to_string(rect.width) +
         "," + std::to_string(rect.height);
}

}  // namespace zevro
