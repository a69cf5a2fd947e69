// SHA-1 digests as a WARC file names them: "sha1:" and the 20 bytes in
// base32 (RFC 4648, upper case, no padding needed for 20 bytes). The hash
// is nettle's.
#ifndef ZEVRO_EXPORTER_WARC_SHA1_DIGEST_H_
#define ZEVRO_EXPORTER_WARC_SHA1_DIGEST_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sha1_ctx;  // nettle's, kept out of this header

namespace zevro::exporter {

inline constexpr size_t kSha1Bytes = 20;
using Sha1Bytes = std::array<uint8_t, kSha1Bytes>;

class Sha1 {
 public:
  Sha1();
  ~Sha1();
  Sha1(const Sha1&) = delete;
  Sha1& operator=(const Sha1&) = delete;

  void Update(std::string_view bytes);
  // The digest of everything given; the hash starts anew afterwards.
  Sha1Bytes Finish();

 private:
  std::unique_ptr<sha1_ctx> context_;
};

// RFC 4648 base32 of `bytes`, '=' padded to a multiple of 8 characters.
std::string Base32(std::string_view bytes);

// "sha1:" and the base32 of `digest`.
std::string WarcDigest(const Sha1Bytes& digest);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_WARC_SHA1_DIGEST_H_
