/*
 * Takes the size from the file's metadata, without opening the file.
 */
#include "platform/file_size.h"

#include <sys/stat.h>

namespace zevro {

std::optional<uint64_t> RegularFileSize(const std::string& path, Links links) {
  struct stat st;
  if (path.empty()) return std::nullopt;
  const int status =
      links == Links::kFollow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  // A failed call leaves st unset, so status must be tested first.
  if (status != 0 || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace zevro
