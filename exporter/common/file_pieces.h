// The bytes of a cached file, read a piece at a time, so that a large file
// is never held whole.
#ifndef ZEVRO_EXPORTER_COMMON_FILE_PIECES_H_
#define ZEVRO_EXPORTER_COMMON_FILE_PIECES_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace zevro::exporter {

inline constexpr size_t kFilePiece = 1 << 20;

enum class PiecesRead {
  kWhole,      // every byte the file held when it was opened
  kNotOpened,  // no regular file to read under the name
  kCut,        // a read failed, or the file ended before the size it had at the open
  kStopped,    // `take` returned false
};

// Opens the regular file `path` for reading (a link is followed only as
// `links` says; by default never) and hands its bytes to `take`, in pieces
// of at most kFilePiece, as the file held them when it was opened. With
// `size_at_open`, the file's size at the open is left there (when known)
// before the first piece is handed over.
PiecesRead ReadInPieces(Env& env, const std::string& path,
                        const std::function<bool(std::string_view)>& take,
                        Links links = Links::kNoFollow,
                        std::optional<uint64_t>* size_at_open = nullptr);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_FILE_PIECES_H_
