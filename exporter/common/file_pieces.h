// The bytes of a cached file, read a piece at a time, so that a large file
// is never held whole.
#ifndef ZEVRO_EXPORTER_COMMON_FILE_PIECES_H_
#define ZEVRO_EXPORTER_COMMON_FILE_PIECES_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace zevro::exporter {

inline constexpr size_t kFilePiece = 1 << 20;

// Opens the regular file `path` for reading (a link is followed only as
// `links` says; by default never) and
// hands its bytes to `take`, in pieces of at most kFilePiece, as the file
// held them when it was opened. False when it cannot be opened, a read
// fails, or `take` returns false.
bool ReadInPieces(Env& env, const std::string& path,
                  const std::function<bool(std::string_view)>& take,
                  Links links = Links::kNoFollow);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_FILE_PIECES_H_
