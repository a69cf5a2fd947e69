// The Windows-1252 code page: every byte against the C library's own table
// of the code page, the round trip of all 256 bytes, and the texts that
// cannot be converted.
#include "platform/ansi.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace zevro {
namespace {

// The bytes the code page leaves undefined, and the characters they stand
// for here.
constexpr unsigned char kUndefined[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

bool IsUndefined(unsigned c) {
  for (unsigned char u : kUndefined) {
    if (u == c) return true;
  }
  return false;
}

// The C library's conversion between the code page and UTF-32.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts `in` whole; nullopt when iconv refuses it.
  std::optional<std::string> Convert(std::string in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(16, '\0');
    char* in_ptr = in.data();
    size_t in_left = in.size();
    char* out_ptr = out.data();
    size_t out_left = out.size();
    if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1)) {
      return std::nullopt;
    }
    out.resize(out.size() - out_left);
    return out;
  }

 private:
  iconv_t cd_;
};

std::string Utf32(char32_t c) {
  std::string s(4, '\0');
  for (int k = 0; k < 4; ++k) s[static_cast<size_t>(k)] = static_cast<char>((c >> (8 * k)) & 0xFF);
  return s;
}

char32_t FromUtf32(const std::string& s) {
  char32_t c = 0;
  for (int k = 3; k >= 0; --k) c = (c << 8) | static_cast<unsigned char>(s[static_cast<size_t>(k)]);
  return c;
}

TEST(AnsiTest, EveryByteIsTheCodePagesCharacterAndComesBack) {
  Iconv to_unicode("UTF-32LE", "CP1252");
  Iconv to_utf8("UTF-8", "UTF-32LE");
  ASSERT_TRUE(to_unicode.ok() && to_utf8.ok());
  for (unsigned b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    const char32_t expected = IsUndefined(b) ? b : FromUtf32(to_unicode.Convert(byte).value());
    EXPECT_EQ(AnsiCharToUnicode(static_cast<unsigned char>(b)), expected);
    EXPECT_EQ(UnicodeToAnsiChar(expected), b);
    const std::string utf8 = AnsiToUtf8(byte);
    EXPECT_EQ(utf8, to_utf8.Convert(Utf32(expected)).value());
    EXPECT_EQ(Utf8ToAnsi(utf8), byte);
  }
  // All 256 at once, in a text.
  std::string all;
  for (unsigned b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
}

TEST(AnsiTest, NoOtherCharacterHasAByte) {
  Iconv from_unicode("CP1252", "UTF-32LE");
  ASSERT_TRUE(from_unicode.ok());
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::optional<unsigned char> expected;
    if (c < 0x100 && IsUndefined(c)) {
      expected = static_cast<unsigned char>(c);
    } else if (std::optional<std::string> b = from_unicode.Convert(Utf32(c));
               b && b->size() == 1) {  // (iconv drops the tag characters U+E00xx)
      expected = static_cast<unsigned char>((*b)[0]);
    }
    ASSERT_EQ(UnicodeToAnsiChar(c), expected) << std::hex << static_cast<uint32_t>(c);
  }
}

TEST(AnsiTest, TextsOfTheCodePageConvertAndOthersAreRefused) {
  struct Case {
    std::string utf8;
    std::optional<std::string> ansi;
  };
  const Case cases[] = {
      {"", ""},
      {"http://example.org/Caf\xC3\xA9", "http://example.org/Caf\xE9"},
      {"\xE2\x82\xAC \xC5\xA0 \xC3\xBF \xE2\x84\xA2", "\x80 \x8A \xFF \x99"},  // € Š ÿ ™
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"http://example.org/\xE6\xBC\xA2", std::nullopt},  // 漢
      {"\xF0\x9F\x98\x80", std::nullopt},                 // an emoji
      {"\xC2\x80", std::nullopt},                         // U+0080, no character of the page
      {"\xE2\x82\xAD", std::nullopt},                     // U+20AD, beside the euro sign
      {"abc\x80", std::nullopt},                          // a stray continuation byte
      {"abc\xC3", std::nullopt},                          // a sequence cut short
      {"\xC3\x28", std::nullopt},                         // no continuation byte
      {"\xC0\xAF", std::nullopt},                         // overlong '/'
      {"\xE0\x80\xAF", std::nullopt},                     // overlong '/'
      {"\xED\xA0\x80", std::nullopt},                     // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt},                 // beyond U+10FFFF
      {"\xFF", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
  }
}

}  // namespace
}  // namespace zevro
