// The body of a record as the server meant it to be read: a cached file
// whose record names the content encoding gzip, x-gzip or deflate holds
// the body as the server sent it, compressed, and is decoded here (by zlib)
// for readers that show it, the mirror's copy and the word index among them.
// The WARC file keeps it as it was stored, with its Content-Encoding.
//
// Decoding is bounded: at most kMaxDecodedFactor times the stored size and
// at most kMaxDecodedBytes, so that a few bytes cannot make gigabytes (a
// decompression bomb). deflate is read as the zlib stream that HTTP names,
// and, as many servers of the time sent it, as a raw deflate stream. gzip
// may hold several members one after the other.
#ifndef ZEVRO_EXPORTER_COMMON_BODY_DECODING_H_
#define ZEVRO_EXPORTER_COMMON_BODY_DECODING_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "exporter/common/file_pieces.h"
#include "platform/env.h"

namespace zevro::exporter {

inline constexpr uint64_t kMaxDecodedFactor = 64;
inline constexpr uint64_t kMaxDecodedBytes = 256ull * 1024 * 1024;

enum class BodyEncoding {
  kNone,     // stored as the server meant it (no encoding, or one not decoded here)
  kGzip,     // gzip or x-gzip
  kDeflate,  // deflate
};

// The encoding that a record's content encoding (as stored) names: the
// value's letters in any case, with spaces around it.
BodyEncoding EncodingOf(const std::optional<std::string>& content_encoding);

// The most a body of `stored` bytes may decode to.
uint64_t DecodedBound(uint64_t stored);

enum class BodyRead {
  kWhole,       // every byte of the body handed over
  kNotOpened,   // as ReadInPieces
  kCut,         // as ReadInPieces
  kStopped,     // `take` returned false
  kNotDecoded,  // the stored bytes are no whole stream of the encoding
  kTooLarge,    // they decode to more than DecodedBound of the stored size
};

// Reads the cached file `path` (never through a link) and hands the body
// to `take` in pieces: decoded for kGzip and kDeflate, the stored bytes for
// kNone. On kNotDecoded and kTooLarge some decoded bytes may have been
// handed over already; the caller starts again with the stored bytes.
BodyRead ReadBody(Env& env, const std::string& path, BodyEncoding encoding,
                  const std::function<bool(std::string_view)>& take);

// The first `most` bytes of the body of the cached file `path` (never
// through a link) in `*body`: decoded as `encoding` says, or the bytes as
// stored when they do not decode. kWhole, or kStopped when there were more;
// kNotOpened or kCut (as ReadInPieces) when the file could not be read.
BodyRead ReadBodyHead(Env& env, const std::string& path, BodyEncoding encoding, size_t most,
                      std::string* body);

// Decodes `stored` whole in memory, for tests and small bodies: the body,
// or nullopt with the reason (kNotDecoded, kTooLarge) in `*why`.
std::optional<std::string> DecodeBody(std::string_view stored, BodyEncoding encoding,
                                      BodyRead* why);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_BODY_DECODING_H_
