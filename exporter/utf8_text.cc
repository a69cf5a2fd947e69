#include "exporter/utf8_text.h"

#include <array>

#include "platform/ansi.h"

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

template <typename Out>
void Append(std::string_view ansi, Out out) {
  const std::array<Utf8Char, 256>& table = Utf8Table();
  size_t plain = 0;  // the start of the run of ASCII not yet written
  for (size_t i = 0; i < ansi.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(ansi[i]);
    if (b < 0x80) continue;
    out(ansi.substr(plain, i - plain));
    out(std::string_view(table[b].bytes, table[b].length));
    plain = i + 1;
  }
  out(ansi.substr(plain));
}

}  // namespace

void AppendAnsiAsUtf8(std::string_view ansi, OutputBuffer* out) {
  Append(ansi, [out](std::string_view bytes) { out->Append(bytes); });
}

void AppendAnsiAsUtf8(std::string_view ansi, std::string* out) {
  Append(ansi, [out](std::string_view bytes) { out->append(bytes); });
}

}  // namespace zevro::exporter
