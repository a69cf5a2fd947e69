#include "shared/html_text.h"

#include <array>

namespace zevro {
namespace {

constexpr std::array<bool, 256> SpecialBytes(std::string_view specials) {
  std::array<bool, 256> table{};
  for (const char c : specials) table[static_cast<unsigned char>(c)] = true;
  return table;
}
constexpr std::array<bool, 256> kSpecial = SpecialBytes("&<>\"");
constexpr std::array<bool, 256> kSpecialOrApostrophe = SpecialBytes("&<>\"'");

}  // namespace

void AppendHtmlEscaped(std::string_view text, Apostrophes apostrophes, std::string* out) {
  const std::array<bool, 256>& special =
      apostrophes == Apostrophes::kEscaped ? kSpecialOrApostrophe : kSpecial;
  size_t plain = 0;  // the first byte not yet appended
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (!special[static_cast<unsigned char>(c)]) continue;
    out->append(text.substr(plain, at - plain));
    switch (c) {
      case '&':
        out->append("&amp;");
        break;
      case '<':
        out->append("&lt;");
        break;
      case '>':
        out->append("&gt;");
        break;
      case '"':
        out->append("&quot;");
        break;
      default:
        out->append("&#39;");
        break;
    }
    plain = at + 1;
  }
  out->append(text.substr(plain));
}

}  // namespace zevro
