/*
 * Pins the button face to the grey 0xC0 and the button shadow to the darker 0x80.
 */
#include "platform/gui/paint.h"

#include <gtest/gtest.h>

namespace zevro {
namespace {

TEST(SysColorTest, ButtonFaceIsTheClassicGreyWithTheThreeDLook) {
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(0x80, 0x80, 0x80));
}

}  // namespace
}  // namespace zevro
