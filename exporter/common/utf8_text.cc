#include "exporter/common/utf8_text.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/ansi.h"
#include "platform/byte_words.h"

namespace zevro::exporter {
namespace {

// The UTF-8 bytes of one byte of the code page (every character of it lies
// below U+10000, so three bytes at most).
struct Utf8Char {
  char bytes[3];
  unsigned char length;
};

const std::array<Utf8Char, 256>& Utf8Table() {
  static const std::array<Utf8Char, 256> table = [] {
    std::array<Utf8Char, 256> chars{};
    for (size_t b = 0; b < 256; ++b) {
      const std::string utf8 = AnsiToUtf8(std::string(1, static_cast<char>(b)));
      Utf8Char& c = chars[b];
      c.length = static_cast<unsigned char>(utf8.size());
      for (size_t i = 0; i < utf8.size() && i < sizeof c.bytes; ++i) c.bytes[i] = utf8[i];
    }
    return chars;
  }();
  return table;
}

}  // namespace

void AppendAnsiAsUtf8(std::string_view ansi, std::string* out) {
  const std::array<Utf8Char, 256>& table = Utf8Table();
  size_t plain = 0;  // the start of the run of ASCII not yet written
  for (size_t i = 0; i < ansi.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(ansi[i]);
    if (b < 0x80) continue;
    out->append(ansi.substr(plain, i - plain));
    out->append(table[b].bytes, table[b].length);
    plain = i + 1;
  }
  out->append(ansi.substr(plain));
}

char* WriteAnsiAsUtf8(std::string_view ansi, char* out) {
  const std::array<Utf8Char, 256>& table = Utf8Table();
  const char* in = ansi.data();
  const char* const end = in + ansi.size();
  while (in != end) {
    if (end - in >= 8) {
      // Eight bytes at a time: the room of 24 takes them. The ASCII bytes
      // before the first high one go on at once.
      std::memcpy(out, in, 8);
      const uint64_t high = LoadWord(in) & kHighBits;
      if (high == 0) {
        in += 8;
        out += 8;
        continue;
      }
      const auto ascii = static_cast<size_t>(std::countr_zero(high) / 8);
      in += ascii;
      out += ascii;
    }
    const unsigned char b = static_cast<unsigned char>(*in++);
    if (b < 0x80) {
      *out++ = static_cast<char>(b);
      continue;
    }
    // Every character takes three bytes of the room; only its own count.
    std::memcpy(out, table[b].bytes, kMostUtf8PerAnsiByte);
    out += table[b].length;
  }
  return out;
}

}  // namespace zevro::exporter
