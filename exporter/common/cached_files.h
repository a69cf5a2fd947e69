// The cached file of a record, by the exporter's rule: the entry that the
// local name names, found as the scanner finds it (shared/cached_files.h),
// and, for a file to copy or archive, that entry as a regular file (not a
// link) with its size.
#ifndef ZEVRO_EXPORTER_COMMON_CACHED_FILES_H_
#define ZEVRO_EXPORTER_COMMON_CACHED_FILES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/cached_files.h"

namespace zevro::exporter {

struct CachedFile {
  bool exists = false;           // an entry of any kind is there
  std::string path;              // the entry's path (its name as on disk), when it exists
  std::optional<uint64_t> size;  // its size, when it is a regular file (not a link)
};

// The entry that `local_name` names among `files`.
CachedFile FindCachedFile(CachedFiles& files, std::string_view local_name);

// Whether the cached file is there to be copied or archived: a regular file
// (never a link).
inline bool HasFile(const CachedFile& file) { return file.exists && file.size.has_value(); }

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_CACHED_FILES_H_
