/*
 * A text with a non-ASCII character survives the trip through the clipboard byte for byte, and a
 * cleared clipboard gives nullopt, not an empty string.
 */
#include "platform/gui/clipboard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <optional>

namespace zevro {
namespace {

TEST(ClipboardTest, TextComesBackAsUtf8AndNoTextIsNone) {
  ASSERT_TRUE(SetClipboardText("http://example.org/caf\xC3\xA9"));
  EXPECT_EQ(ClipboardText(), "http://example.org/caf\xC3\xA9");
  QApplication::clipboard()->clear();
  EXPECT_EQ(ClipboardText(), std::nullopt);
}

}  // namespace
}  // namespace zevro
