/*
 * Converts text between Windows-1252 bytes and UTF-8, one code point at a time. Utf8ToAnsi decodes
 * a sequence, looks up its byte and gives up at the first failure, so no partial text comes back;
 * AnsiToUtf8 maps each byte and encodes it, and has no failure case. Both directions share
 * kHighTable, indexed by byte one way and searched by value the other.
 */
#include "platform/ansi.h"

#include <array>

namespace zevro {
namespace {

// Code points of the bytes 0x80 to 0x9F. The undefined bytes keep their own
// number (a C1 control character).
constexpr std::array<char32_t, 32> kHighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  auto byte = [&out](uint32_t b) { out.push_back(static_cast<char>(b)); };
  const uint32_t c = cp;
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC gives 0xE2, 0x82, 0xAC: its top 4 bits, then two groups of 6.
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | (c >> 18));
    byte(0x80 | ((c >> 12) & 0x3F));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

std::optional<char32_t> NextCodePoint(std::string_view text, size_t* i) {
  const auto at = [text](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(*i);
  size_t extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    ++*i;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    cp = lead & 0x1Fu;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    cp = lead & 0x0Fu;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    cp = lead & 0x07u;
    min = 0x10000;
  } else {
    return std::nullopt;  // a continuation byte, or a lead of an overlong or too large form
  }
  // `*i` must be below the size on entry, or the read of the lead and this subtraction go wrong.
  // With two bytes left, a three-byte lead (`extra` 2) fails here.
  if (text.size() - *i <= extra) return std::nullopt;
  for (size_t k = 1; k <= extra; ++k) {
    const unsigned char c = at(*i + k);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (c & 0x3Fu);
  }
  // The lead alone does not rule out every bad form: E0 9F BF decodes to 0x7FF, below `min`, and
  // F4 90 80 80 to 0x110000.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  *i += extra + 1;
  return cp;
}

char32_t AnsiCharToUnicode(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F) return kHighTable[c - 0x80u];
  return c;
}

std::optional<unsigned char> UnicodeToAnsiChar(char32_t code_point) {
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
    return static_cast<unsigned char>(code_point);
  }
  // U+0081 is found at index 1 and gives 0x81, but U+0080 is not in the table and has no byte.
  for (size_t k = 0; k < kHighTable.size(); ++k) {
    if (kHighTable[k] == code_point) return static_cast<unsigned char>(0x80 + k);
  }
  return std::nullopt;
}

std::optional<std::string> Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // NextCodePoint advances `i`; it stays put on failure, so going on instead of returning would
  // loop forever.
  for (size_t i = 0; i < utf8.size();) {
    const std::optional<char32_t> cp = NextCodePoint(utf8, &i);
    if (!cp) return std::nullopt;
    const std::optional<unsigned char> c = UnicodeToAnsiChar(*cp);
    if (!c) return std::nullopt;
    out.push_back(static_cast<char>(*c));
  }
  return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() * 2);
  for (char c : ansi) AppendUtf8(out, AnsiCharToUnicode(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace zevro
