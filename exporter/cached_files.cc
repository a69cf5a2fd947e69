#include "exporter/cached_files.h"

#include <utility>

#include "platform/ascii_case.h"
#include "platform/file_size.h"
#include "shared/program_files.h"

namespace zevro::exporter {

CachedFiles::CachedFiles(Env& env, std::string directory)
    : env_(env), directory_(std::move(directory)) {}

void CachedFiles::Load() {
  loaded_ = true;
  std::optional<std::vector<std::string>> names = env_.ListDirectory(directory_);
  if (!names) return;
  listed_ = true;
  for (std::string& name : *names) by_folded_name_.emplace(AsciiLowered(name), std::move(name));
}

CachedFile CachedFiles::Find(std::string_view local_name) {
  CachedFile file;
  if (!IsPlainDosFileName(local_name)) return file;
  if (!loaded_) Load();
  if (listed_) {
    folded_.assign(local_name);
    for (char& c : folded_) c = static_cast<char>(AsciiLower(static_cast<unsigned char>(c)));
    auto found = by_folded_name_.find(folded_);
    if (found == by_folded_name_.end()) return file;
    file.path = directory_ + "/" + found->second;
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
