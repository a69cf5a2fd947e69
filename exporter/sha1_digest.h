// SHA-1 digests as a WARC file names them: "sha1:" and the 20 bytes in
// base32 (RFC 4648, upper case, no padding needed for 20 bytes). The hash
// is nettle's.
#ifndef ZEVRO_EXPORTER_SHA1_DIGEST_H_
#define ZEVRO_EXPORTER_SHA1_DIGEST_H_

#include <nettle/sha1.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zevro::exporter {

inline constexpr size_t kSha1Bytes = SHA1_DIGEST_SIZE;
using Sha1Bytes = std::array<uint8_t, kSha1Bytes>;

class Sha1 {
 public:
  Sha1() { sha1_init(&context_); }
  void Update(std::string_view bytes) {
    sha1_update(&context_, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  }
  // The digest of everything given; the hash starts anew afterwards.
  Sha1Bytes Finish() {
    Sha1Bytes digest;
    sha1_digest(&context_, digest.size(), digest.data());
    return digest;
  }

 private:
  sha1_ctx context_;
};

// RFC 4648 base32 of `bytes`, '=' padded to a multiple of 8 characters.
std::string Base32(std::string_view bytes);

// "sha1:" and the base32 of `digest`.
std::string WarcDigest(const Sha1Bytes& digest);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_SHA1_DIGEST_H_
