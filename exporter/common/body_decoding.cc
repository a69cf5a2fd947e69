#include "exporter/common/body_decoding.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

#include "platform/ascii_case.h"

namespace zevro::exporter {
namespace {

constexpr int kGzipWindow = 15 + 16;  // zlib's 2^15 window, with a gzip wrapper
constexpr int kZlibWindow = 15;
constexpr int kRawWindow = -15;
constexpr size_t kOutputPiece = 256 * 1024;

// A zlib stream of an encoded body, fed the stored bytes piece by piece.
class Inflater {
 public:
  Inflater(BodyEncoding encoding, uint64_t bound, const std::function<bool(std::string_view)>& take)
      : encoding_(encoding), bound_(bound), take_(take), out_(kOutputPiece, '\0') {}
  ~Inflater() {
    if (started_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Feeds stored bytes; false once the body is known not to decode, to pass
  // the bound, or `take` refused (result() tells which).
  bool Feed(std::string_view bytes) {
    while (!bytes.empty()) {
      if (ended_) {
        // After a whole stream: zeros are padding; a gzip member may follow.
        if (bytes.find_first_not_of('\0') == std::string_view::npos) return true;
        if (encoding_ != BodyEncoding::kGzip) return Fail(BodyRead::kNotDecoded);
        if (inflateReset(&stream_) != Z_OK) return Fail(BodyRead::kNotDecoded);
        ended_ = false;
      }
      if (!started_ && !Start(bytes)) return Fail(BodyRead::kNotDecoded);
      stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
      stream_.avail_in = static_cast<uInt>(std::min<size_t>(bytes.size(), 1u << 30));
      const size_t given = stream_.avail_in;
      const int status = Inflate();
      bytes.remove_prefix(given - stream_.avail_in);
      if (status == Z_STREAM_END) {
        ended_ = true;
      } else if (status != Z_OK) {
        return false;
      }
    }
    return true;
  }

  // After the last piece: the result of the whole.
  BodyRead Finish() {
    if (result_ == BodyRead::kWhole && !ended_) result_ = BodyRead::kNotDecoded;
    return result_;
  }
  BodyRead result() const { return result_; }

 private:
  bool Start(std::string_view first) {
    int window = kGzipWindow;
    if (encoding_ == BodyEncoding::kDeflate) {
      // A zlib header: deflate (method 8), and a check that divides by 31.
      const bool zlib =
          first.size() >= 2 && (static_cast<unsigned char>(first[0]) & 0x0F) == 8 &&
          ((static_cast<unsigned char>(first[0]) << 8) | static_cast<unsigned char>(first[1])) %
                  31 ==
              0;
      window = zlib ? kZlibWindow : kRawWindow;
    }
    stream_ = z_stream{};
    started_ = inflateInit2(&stream_, window) == Z_OK;
    return started_;
  }

  // Inflates what is given; Z_OK when it is used up, Z_STREAM_END at the end
  // of a stream, anything else after a failure.
  int Inflate() {
    for (;;) {
      stream_.next_out = reinterpret_cast<Bytef*>(out_.data());
      stream_.avail_out = static_cast<uInt>(out_.size());
      const int status = inflate(&stream_, Z_NO_FLUSH);
      const size_t produced = out_.size() - stream_.avail_out;
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
        Fail(BodyRead::kNotDecoded);
        return status;
      }
      if (produced > 0) {
        decoded_ += produced;
        if (decoded_ > bound_) {
          Fail(BodyRead::kTooLarge);
          return Z_DATA_ERROR;
        }
        if (!take_(std::string_view(out_.data(), produced))) {
          Fail(BodyRead::kStopped);
          return Z_DATA_ERROR;
        }
      }
      if (status == Z_STREAM_END) return status;
      // Z_BUF_ERROR: no progress was possible; more input is needed.
      if (stream_.avail_in == 0 && stream_.avail_out != 0) return Z_OK;
      if (status == Z_BUF_ERROR) return Z_OK;
    }
  }

  bool Fail(BodyRead why) {
    if (result_ == BodyRead::kWhole) result_ = why;
    return false;
  }

  BodyEncoding encoding_;
  uint64_t bound_;
  const std::function<bool(std::string_view)>& take_;
  std::string out_;
  z_stream stream_{};
  bool started_ = false;
  bool ended_ = false;
  uint64_t decoded_ = 0;
  BodyRead result_ = BodyRead::kWhole;
};

}  // namespace

BodyEncoding EncodingOf(const std::optional<std::string>& content_encoding) {
  if (!content_encoding) return BodyEncoding::kNone;
  std::string_view value = *content_encoding;
  const size_t first = value.find_first_not_of(" \t");
  if (first == std::string_view::npos) return BodyEncoding::kNone;
  value = value.substr(first, value.find_last_not_of(" \t") + 1 - first);
  const std::string lowered = AsciiLowered(value);
  if (lowered == "gzip" || lowered == "x-gzip") return BodyEncoding::kGzip;
  if (lowered == "deflate") return BodyEncoding::kDeflate;
  return BodyEncoding::kNone;
}

uint64_t DecodedBound(uint64_t stored) {
  return stored >= kMaxDecodedBytes / kMaxDecodedFactor ? kMaxDecodedBytes
                                                        : stored * kMaxDecodedFactor;
}

BodyRead ReadBody(Env& env, const std::string& path, BodyEncoding encoding,
                  const std::function<bool(std::string_view)>& take) {
  if (encoding == BodyEncoding::kNone) {
    switch (ReadInPieces(env, path, take)) {
      case PiecesRead::kWhole:
        return BodyRead::kWhole;
      case PiecesRead::kNotOpened:
        return BodyRead::kNotOpened;
      case PiecesRead::kCut:
        return BodyRead::kCut;
      case PiecesRead::kStopped:
        return BodyRead::kStopped;
    }
  }
  std::optional<uint64_t> size;
  std::unique_ptr<Inflater> inflater;
  const PiecesRead read = ReadInPieces(
      env, path,
      [&](std::string_view piece) {
        if (inflater == nullptr) {
          // A file of unknown size is bounded by the largest body alone.
          const uint64_t bound = size ? DecodedBound(*size) : kMaxDecodedBytes;
          inflater = std::make_unique<Inflater>(encoding, bound, take);
        }
        return inflater->Feed(piece);
      },
      Links::kNoFollow, &size);
  switch (read) {
    case PiecesRead::kWhole:
      return inflater == nullptr ? BodyRead::kNotDecoded : inflater->Finish();
    case PiecesRead::kNotOpened:
      return BodyRead::kNotOpened;
    case PiecesRead::kCut:
      return BodyRead::kCut;
    case PiecesRead::kStopped:
      return inflater->result();
  }
  return BodyRead::kCut;
}

BodyRead ReadBodyHead(Env& env, const std::string& path, BodyEncoding encoding, size_t most,
                      std::string* body) {
  BodyRead read = BodyRead::kNotDecoded;
  for (;; encoding = BodyEncoding::kNone) {
    body->clear();
    read = ReadBody(env, path, encoding, [&](std::string_view piece) {
      body->append(piece.substr(0, most - body->size()));
      return body->size() < most;
    });
    if (encoding == BodyEncoding::kNone ||
        (read != BodyRead::kNotDecoded && read != BodyRead::kTooLarge)) {
      return read;
    }
  }
}

std::optional<std::string> DecodeBody(std::string_view stored, BodyEncoding encoding,
                                      BodyRead* why) {
  std::string body;
  const std::function<bool(std::string_view)> take = [&body](std::string_view piece) {
    body.append(piece);
    return true;
  };
  Inflater inflater(encoding, DecodedBound(stored.size()), take);
  inflater.Feed(stored);
  *why = stored.empty() ? BodyRead::kNotDecoded : inflater.Finish();
  if (*why != BodyRead::kWhole) return std::nullopt;
  return body;
}

}  // namespace zevro::exporter
