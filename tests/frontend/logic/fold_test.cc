#include "frontend/logic/fold.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace zevro {
namespace {

// The folding table, written out independently of the code.
struct FoldRow {
  unsigned char plain;
  std::string_view bytes;
};
constexpr FoldRow kTable[] = {
    {'A', "\xC4\xC5\xE0\xE1\xE2\xE4\xE5"},
    {'C', "\xC7\xE7"},
    {'E', "\xC9\xE8\xE9\xEA\xEB"},
    {'I', "\xEC\xED\xEE\xEF"},
    {'N', "\xD1\xF1"},
    {'O', "\xD6\xF2\xF3\xF4\xF6"},
    {'U', "\xDC\xF9\xFA\xFB\xFC"},
    {'Y', "\xFF"},
};

TEST(FoldCharTest, EveryByteFoldsByTheTableAndFoldsToItselfAfterwards) {
  std::array<int, 256> expected{};
  for (int b = 0; b < 256; ++b) expected[static_cast<size_t>(b)] = b;
  for (int b = 'a'; b <= 'z'; ++b) expected[static_cast<size_t>(b)] = b - 0x20;
  int accented = 0;
  for (const FoldRow& row : kTable) {
    for (char c : row.bytes) {
      expected[static_cast<unsigned char>(c)] = row.plain;
      ++accented;
    }
  }
  ASSERT_EQ(accented, 31);
  for (int b = 0; b < 256; ++b) {
    const unsigned char c = static_cast<unsigned char>(b);
    EXPECT_EQ(FoldChar(c), expected[c]) << "byte 0x" << std::hex << b;
    EXPECT_EQ(FoldChar(FoldChar(c)), FoldChar(c)) << "byte 0x" << std::hex << b;
  }
}

TEST(FoldCharTest, OtherAccentedLettersOfWindows1252StayAsTheyAre) {
  // À Á Â Ã ã È Ê Ë Ì Í Î Ï Ò Ó Ô Õ õ Ø ø Ù Ú Û Ý ý Ÿ Æ æ ß, and the
  // letters of the other scripts that a general fold would touch.
  const std::string_view kept =
      "\xC0\xC1\xC2\xC3\xE3\xC8\xCA\xCB\xCC\xCD\xCE\xCF\xD2\xD3\xD4\xD5\xF5\xD8\xF8"
      "\xD9\xDA\xDB\xDD\xFD\x9F\xC6\xE6\xDF\x8A\x9A\x8C\x9C\x8E\x9E\xD0\xF0\xDE\xFE";
  for (char c : kept) {
    const unsigned char b = static_cast<unsigned char>(c);
    EXPECT_EQ(FoldChar(b), b) << "byte 0x" << std::hex << int{b};
  }
}

TEST(FoldTextTest, FoldsEachCharacterAndKeepsTheLength) {
  EXPECT_EQ(FoldText(ShortString("")), ShortString(""));
  EXPECT_EQ(FoldText(ShortString("http://Caf\xE9.nl/\xC0 \xE3?x=1")),
            ShortString("HTTP://CAFE.NL/\xC0 \xE3?X=1"));
  // Zero bytes are characters like any other; 255 characters stay 255.
  const std::string with_zero("a\0b", 3);
  EXPECT_EQ(FoldText(ShortString(with_zero)).str(), std::string("A\0B", 3));
  const ShortString longest(std::string(255, 'z'));
  EXPECT_EQ(FoldText(longest), ShortString(std::string(255, 'Z')));
}

}  // namespace
}  // namespace zevro
