#include "shared/html_text.h"

#include <array>
#include <cstdint>

#include "platform/byte_words.h"

namespace zevro {
namespace {

constexpr std::array<bool, 256> SpecialBytes(std::string_view specials) {
  std::array<bool, 256> table{};
  for (const char c : specials) table[static_cast<unsigned char>(c)] = true;
  return table;
}
constexpr std::array<bool, 256> kSpecial = SpecialBytes("&<>\"");
constexpr std::array<bool, 256> kSpecialOrApostrophe = SpecialBytes("&<>\"'");

// Whether one of the eight bytes of `word` needs escaping.
bool HasSpecial(uint64_t word, bool apostrophe) {
  return HasByte(word, '&') || HasByte(word, '<') || HasByte(word, '>') || HasByte(word, '"') ||
         (apostrophe && HasByte(word, '\''));
}

}  // namespace

void AppendHtmlEscaped(std::string_view text, Apostrophes apostrophes, std::string* out) {
  const bool apostrophe = apostrophes == Apostrophes::kEscaped;
  const std::array<bool, 256>& special = apostrophe ? kSpecialOrApostrophe : kSpecial;
  for (;;) {
    size_t at = 0;
    // Eight bytes at a time while none of them needs escaping.
    while (at + 8 <= text.size() && !HasSpecial(LoadWord(text.data() + at), apostrophe)) at += 8;
    while (at < text.size() && !special[static_cast<unsigned char>(text[at])]) ++at;
    out->append(text.substr(0, at));
    if (at == text.size()) return;
    switch (text[at]) {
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
    text.remove_prefix(at + 1);
  }
}

}  // namespace zevro
