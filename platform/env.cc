/*
 * Gives Env and WritableFile their default bodies, each built on virtual calls that a derived
 * class supplies, so that it need override them only to do better. The Directory made here holds
 * no handle: its calls go back to the Env with the stored path, joined with the entry's name where
 * there is one, so the Env must outlive it.
 */
#include "platform/env.h"

namespace zevro {
namespace {

// A directory reached through its path for every call.
class PathDirectory final : public Directory {
 public:
  PathDirectory(Env& env, std::string path) : env_(env), path_(std::move(path)) {}
  std::optional<int64_t> ModificationTime() override { return env_.ModificationTime(path_); }
  bool ForEachEntry(const std::function<void(std::string_view, EntryKind)>& take) override {
    return env_.ForEachName(path_, [&](std::string_view name) { take(name, EntryKind::kUnknown); });
  }
  bool EntryExists(const std::string& name) override { return env_.EntryExists(Path(name)); }
  // Open itself looks at what the name is before it opens anything.
  std::unique_ptr<ReadableFile> OpenFile(const std::string& name, EntryKind) override {
    return env_.Open(Path(name), OpenMode::kReadOnly, Links::kNoFollow);
  }

 private:
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  Env& env_;
  std::string path_;
};

}  // namespace

std::string& WritableFile::BeginRecord() {
  // EndRecord leaves the last record's bytes here, so without this the next record would begin
  // with them.
  record_.clear();
  return record_;
}

bool WritableFile::EndRecord() { return Append(record_); }

std::unique_ptr<Directory> Env::OpenDirectory(const std::string& path) {
  return std::make_unique<PathDirectory>(*this, path);
}

std::unique_ptr<ReadableFile> Env::OpenWithError(const std::string& path, OpenMode mode,
                                                 Links links, OpenError* error) {
  std::unique_ptr<ReadableFile> file = Open(path, mode, links);
  *error = file != nullptr ? OpenError::kNone : OpenError::kNoFile;
  return file;
}

bool Env::CreateProbe(const std::string& path) {
  // Create replaces an existing file, so without this check the probe would wipe that file and
  // then delete it.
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
  // An empty directory gives an empty list and still returns true; only nullopt counts as failure.
  if (!names) return false;
  for (const std::string& name : *names) take(name);
  return true;
}

}  // namespace zevro
