/*
 * Spells digests as text: base32 takes five bits per character from a bit buffer, and a prefix
 * goes in front.
 */
#include "exporter/sha1_digest.h"

namespace zevro::exporter {

std::string Base32(std::string_view bytes) {
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string text;
  text.reserve((bytes.size() + 4) / 5 * 8);
  uint32_t buffer = 0;
  int bits = 0;
  for (const char c : bytes) {
    buffer = (buffer << 8) | static_cast<unsigned char>(c);
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      text += kAlphabet[(buffer >> bits) & 0x1F];
    }
  }
  // The last one to four bits are shifted up to a full group: a single byte leaves 3, moved up by
  // 2.
  if (bits > 0) text += kAlphabet[(buffer << (5 - bits)) & 0x1F];
  while (text.size() % 8 != 0) text += '=';
  return text;
}

std::string WarcDigest(const Sha1Bytes& digest) {
  return "sha1:" +
         Base32(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

}  // namespace zevro::exporter
