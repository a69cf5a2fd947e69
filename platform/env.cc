#include "platform/env.h"

namespace zevro {

std::unique_ptr<ReadableFile> Env::OpenWithError(const std::string& path, OpenMode mode,
                                                 Links links, OpenError* error) {
  std::unique_ptr<ReadableFile> file = Open(path, mode, links);
  *error = file != nullptr ? OpenError::kNone : OpenError::kNoFile;
  return file;
}

bool Env::CreateProbe(const std::string& path) {
  if (EntryExists(path)) return false;
  std::unique_ptr<WritableFile> file = Create(path);
  if (file == nullptr) return false;
  file->Close();
  file.reset();
  Delete(path);
  return true;
}

bool Env::ForEachName(const std::string& path, const std::function<void(std::string_view)>& take) {
  std::optional<std::vector<std::string>> names = ListDirectory(path);
  if (!names) return false;
  for (const std::string& name : *names) take(name);
  return true;
}

}  // namespace zevro
