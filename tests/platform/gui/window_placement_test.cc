/*
 * Table-driven checks of where a window goes beside its owner and of the text form of a rectangle.
 * Each row holds an input and its expected result. A failed placement prints its rectangles
 * through the formatter that the text test checks.
 */
#include "platform/gui/window_placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace zevro {

// gtest finds this printer by argument-dependent lookup, so it has to stay outside the unnamed
// namespace.
void PrintTo(const ScreenRect& r, std::ostream* out) { *out << FormatScreenRect(r); }

namespace {

// A free side leaves a gap of 8: on the right x is 45 + 346 + 8 = 399, on the left 900 - 8 - 480 =
// 412.
TEST(WindowPlacementTest, BesideTheOwnerOnTheScreen) {
  const ScreenRect screen{0, 0, 1280, 1024};
  struct Case {
    const char* what;
    ScreenRect owner;
    ScreenRect screen;
    ScreenRect place;  // of a 480 x 400 window
  } cases[] = {
      {"right of it", {45, 40, 346, 165}, screen, {399, 40, 480, 400}},
      {"left of it at the right edge", {900, 500, 346, 165}, screen, {412, 500, 480, 400}},
      {"below it in a narrow screen", {10, 10, 346, 165}, {0, 0, 600, 1024}, {10, 183, 480, 400}},
      {"above it, low in a narrow screen",
       {10, 800, 346, 165},
       {0, 0, 600, 1024},
       {10, 392, 480, 400}},
      {"moved up onto the screen", {45, 900, 346, 100}, screen, {399, 624, 480, 400}},
      {"on a second screen", {1300, 40, 346, 165}, {1280, 0, 1280, 1024}, {1654, 40, 480, 400}},
      // Nowhere free: the side with the most room, kept on the screen.
      {"a small screen", {100, 100, 346, 165}, {0, 0, 640, 480}, {100, 80, 480, 400}},
      {"a screen smaller than the window", {0, 0, 100, 100}, {0, 0, 320, 200}, {0, 0, 480, 400}},
      {"an owner off the screen", {-2000, -2000, 346, 165}, screen, {0, 0, 480, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // On the small screen below has the most room, 480 - 265 = 215, and y = 273 is pulled up to
    // 480 - 400 = 80.
    EXPECT_EQ(PlaceBeside(c.owner, 480, 400, c.screen), c.place);
  }
}

// Each number of the 2147483647 row fits an int, but x plus width does not.
TEST(WindowPlacementTest, ScreenRectText) {
  struct Case {
    const char* text;
    std::optional<ScreenRect> rect;
  } cases[] = {
      {"45,40,346,165", ScreenRect{45, 40, 346, 165}},
      {"-10,-20,1,1", ScreenRect{-10, -20, 1, 1}},
      {"45,40,346", std::nullopt},
      {"45,40,346,165,", std::nullopt},
      {"45,40,0,165", std::nullopt},
      {"45,40,-5,165", std::nullopt},
      {"a,40,346,165", std::nullopt},
      {"45, 40,346,165", std::nullopt},
      {"2147483647,0,2147483647,1", std::nullopt},
      {"99999999999999,0,1,1", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseScreenRect(c.text), c.rect) << c.text;
    if (c.rect) {
      EXPECT_EQ(FormatScreenRect(*c.rect), c.text);
    }
  }
}

}  // namespace
}  // namespace zevro
