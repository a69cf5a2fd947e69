/*
 * Turns a local name into the path and size of its entry on disk.
 */
#include "exporter/common/cached_files.h"

#include "platform/file_size.h"

namespace zevro::exporter {

CachedFile FindCachedFile(CachedFiles& files, std::string_view local_name) {
  CachedFile file;
  const std::optional<std::string_view> name = files.Find(local_name);
  if (!name) return file;
  file.exists = true;
  file.path = files.directory() + "/" + std::string(*name);
  // A link gets no size here, so HasFile is false for it.
  file.size = RegularFileSize(file.path, Links::kNoFollow);
  return file;
}

}  // namespace zevro::exporter
