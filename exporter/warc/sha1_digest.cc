/*
 * Computes SHA-1 through nettle and writes digests as base32 text.
 */
#include "exporter/warc/sha1_digest.h"

#include <nettle/sha1.h>

namespace zevro::exporter {

static_assert(kSha1Bytes == SHA1_DIGEST_SIZE);

Sha1::Sha1() : context_(std::make_unique<sha1_ctx>()) { sha1_init(context_.get()); }

// Defined here, where sha1_ctx is complete, as unique_ptr needs to delete it.
Sha1::~Sha1() = default;

void Sha1::Update(std::string_view bytes) {
  sha1_update(context_.get(), bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
}

Sha1Bytes Sha1::Finish() {
  Sha1Bytes digest;
  sha1_digest(context_.get(), digest.size(), digest.data());
  return digest;
}

std::string Base32(std::string_view bytes) {
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string text;
  text.reserve((bytes.size() + 4) / 5 * 8);
  // Fewer than 5 bits wait between bytes; older ones shifted up are masked off.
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
  // Left-over bits are filled with zeros on the right: the byte 0xFF gives "7", then 111 becomes
  // 11100, "4".
  if (bits > 0) text += kAlphabet[(buffer << (5 - bits)) & 0x1F];
  while (text.size() % 8 != 0) text += '=';
  return text;
}

std::string WarcDigest(const Sha1Bytes& digest) {
  return "sha1:" +
         Base32(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

}  // namespace zevro::exporter
