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
  for (std::string& name : *names) {
    std::string folded = AsciiLowered(name);
    const bool plain = IsPlainDosFileName(name);
    by_folded_name_.emplace(std::move(folded), Entry{std::move(name), plain});
  }
}

CachedFile CachedFiles::Find(std::string_view local_name) {
  CachedFile file;
  if (!loaded_) Load();
  if (listed_) {
    // Whether a name is a plain DOS file name depends on no letter's case,
    // so the entry it folds to tells it.
    folded_.resize(local_name.size());
    for (size_t i = 0; i < local_name.size(); ++i) {
      folded_[i] = static_cast<char>(AsciiLower(static_cast<unsigned char>(local_name[i])));
    }
    auto found = by_folded_name_.find(std::string_view(folded_));
    if (found == by_folded_name_.end() || !found->second.plain) return file;
    file.path = directory_ + "/" + found->second.name;
  } else {
    if (!IsPlainDosFileName(local_name)) return file;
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
