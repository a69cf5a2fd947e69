/*
 * Hands a file's bytes to a callback through one reused buffer, and tells from the way the reading
 * ends whether they all came.
 */
#include "exporter/common/file_pieces.h"

#include <memory>
#include <optional>

namespace zevro::exporter {

PiecesRead ReadInPieces(Env& env, const std::string& path,
                        const std::function<bool(std::string_view)>& take, Links links,
                        std::optional<uint64_t>* size_at_open) {
  std::unique_ptr<ReadableFile> file = env.Open(path, OpenMode::kReadOnly, links);
  if (file == nullptr) return PiecesRead::kNotOpened;
  const std::optional<uint64_t> size = file->SizeAtOpen();
  if (size_at_open != nullptr) *size_at_open = size;
  // One buffer for every file.
  thread_local std::string piece(kFilePiece, '\0');
  // Each read overwrites the piece, so `take` must copy what it wants to keep.
  for (uint64_t offset = 0;;) {
    const int64_t n = file->ReadAt(offset, piece.data(), piece.size());
    if (n < 0) return PiecesRead::kCut;
    // An end before the size at the open means a cut file; with that size unknown, any end counts
    // as whole.
    if (n == 0) return size && offset < *size ? PiecesRead::kCut : PiecesRead::kWhole;
    if (!take(std::string_view(piece.data(), static_cast<size_t>(n)))) return PiecesRead::kStopped;
    offset += static_cast<uint64_t>(n);
  }
}

}  // namespace zevro::exporter
