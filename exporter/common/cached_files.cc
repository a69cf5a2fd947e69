#include "exporter/common/cached_files.h"

#include <utility>

#include "platform/file_size.h"
#include "shared/program_files.h"

namespace zevro::exporter {

CachedFiles::CachedFiles(Env& env, std::string directory)
    : env_(env), directory_(std::move(directory)) {}

void CachedFiles::Load() {
  loaded_ = true;
  std::optional<std::vector<std::string>> names = env_.ListDirectory(directory_);
  if (names) names_.emplace(std::move(*names));
}

CachedFile CachedFiles::Find(std::string_view local_name) {
  CachedFile file;
  if (!IsPlainDosFileName(local_name)) return file;
  if (!loaded_) Load();
  if (names_) {
    const std::string* found = names_->Find(local_name);
    if (found == nullptr) return file;
    file.path = directory_ + "/" + *found;
  } else {
    file.path = directory_ + "/" + std::string(local_name);
    if (!env_.EntryExists(file.path)) {
      file.path.clear();
      return file;
    }
  }
  file.exists = true;
  file.size = RegularFileSize(file.path, Links::kNoFollow);
  return file;
}

}  // namespace zevro::exporter
