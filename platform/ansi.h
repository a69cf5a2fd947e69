// The platform's ANSI code page, Windows-1252, beside the UTF-8 that the
// widgets and the clipboard of this system speak.
//
// Bytes 0x00 to 0x7F and 0xA0 to 0xFF are the Unicode characters of the same
// number; 0x80 to 0x9F hold the 27 characters of the code page's own table
// (the euro sign, typographic quotes and dashes, Š š Ž ž Œ œ Ÿ, ...). The five
// bytes that the code page leaves undefined, 0x81 0x8D 0x8F 0x90 0x9D, stand
// for the control characters U+0081, U+008D, U+008F, U+0090 and U+009D, as
// the platform's own conversion maps them, so that every byte value has
// exactly one character and the conversions are each other's inverse.
#ifndef ZEVRO_PLATFORM_ANSI_H_
#define ZEVRO_PLATFORM_ANSI_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zevro {

// The Unicode code point of one Windows-1252 byte.
char32_t AnsiCharToUnicode(unsigned char c);

// The Windows-1252 byte of a code point, or nullopt when the code page has
// no such character.
std::optional<unsigned char> UnicodeToAnsiChar(char32_t code_point);

// The UTF-8 text as Windows-1252 bytes, one byte per character. nullopt when
// the UTF-8 is malformed (a stray or missing continuation byte, an overlong
// form, a surrogate, a value beyond U+10FFFF) or holds a character that the
// code page cannot hold: such a text is unusable, never approximated.
std::optional<std::string> Utf8ToAnsi(std::string_view utf8);

// The Windows-1252 bytes as UTF-8. Every byte converts.
std::string AnsiToUtf8(std::string_view ansi);

// Appends the code point `cp` (at most U+10FFFF, no surrogate) as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// Decodes the UTF-8 sequence at `text[*i]` and moves `*i` past it; nullopt
// (and `*i` unmoved) for a malformed sequence: a stray or missing
// continuation byte, an overlong form, a surrogate, a value beyond U+10FFFF.
std::optional<char32_t> NextCodePoint(std::string_view text, size_t* i);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_ANSI_H_
