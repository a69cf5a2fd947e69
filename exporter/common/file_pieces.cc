#include "exporter/common/file_pieces.h"

#include <memory>

namespace zevro::exporter {

bool ReadInPieces(Env& env, const std::string& path,
                  const std::function<bool(std::string_view)>& take, Links links) {
  std::unique_ptr<ReadableFile> file = env.Open(path, OpenMode::kReadOnly, links);
  if (file == nullptr) return false;
  // One buffer for every file.
  thread_local std::string piece(kFilePiece, '\0');
  for (uint64_t offset = 0;;) {
    const int64_t n = file->ReadAt(offset, piece.data(), piece.size());
    if (n < 0) return false;
    if (n == 0) return true;
    if (!take(std::string_view(piece.data(), static_cast<size_t>(n)))) return false;
    offset += static_cast<uint64_t>(n);
  }
}

}  // namespace zevro::exporter
