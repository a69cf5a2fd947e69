/*
 * Checks that a ShortString keeps only the first 255 characters of longer text, however the text
 * gets in.
 */
#include "shared/short_string.h"

#include <gtest/gtest.h>

#include <string>

namespace zevro {
namespace {

TEST(ShortStringTest, KeepsFirst255OnEveryAssignmentAndConcatenation) {
  ShortString s(std::string(300, 'a'));
  EXPECT_EQ(s.size(), 255u);
  s = std::string(254, 'b');
  // 254 + 2 is one over, so only the c fits.
  s += "cd";
  EXPECT_EQ(s.str(), std::string(254, 'b') + "c");
  ShortString t = ShortString("x") + std::string(400, 'y');
  EXPECT_EQ(t.size(), 255u);
  EXPECT_EQ(t.at(0), 'x');
}

}  // namespace
}  // namespace zevro
