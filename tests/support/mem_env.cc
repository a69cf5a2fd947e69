/*
 * Keeps a file system in memory, with contents, directories, read-only marks and modification
 * times held apart and keyed by path. Changes to entries take their time from one rising counter,
 * clock_, so a later change gets a higher time without any real clock. A file can be created or
 * replaced only when its parent is already among the directories. Writable files append straight
 * into the string held in files_.
 */
#include "tests/support/mem_env.h"

#include <cstring>

#include "tests/support/string_file.h"

namespace zevro {
namespace {

// Stores every record at once; nothing is buffered.
class MemWritableFile final : public WritableFile {
 public:
  explicit MemWritableFile(std::string* target) : target_(target) {}
  bool Append(std::string_view record) override {
    if (closed_ || cut_) return false;
    target_->append(record);
    return true;
  }
  bool Flush() override { return !closed_ && !cut_; }
  uint64_t StoredSize() override { return target_->size(); }
  bool CutBack(uint64_t size) override {
    // Only shrinks: with 10 bytes stored, 4 keeps the first four and 11 is refused, where resize
    // would pad with zeros. After a cut, Append and Flush are refused and Close returns false.
    if (closed_ || size > target_->size()) return false;
    target_->resize(static_cast<size_t>(size));
    cut_ = true;
    return true;
  }
  bool Close() override {
    if (closed_) return false;
    closed_ = true;
    return !cut_;
  }

 private:
  // Belongs to the env's files_, so this file must not be used once Delete has erased the entry.
  std::string* target_;
  bool closed_ = false;
  bool cut_ = false;
};

}  // namespace

namespace {

// "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives ".".
std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool MemEnv::ParentExists(const std::string& path) const {
  return directories_.count(ParentOf(path)) != 0;
}

void MemEnv::EntryAddedOrRemoved(const std::string& path) {
  const std::string parent = ParentOf(path);
  // An unknown parent gets no time, since ModificationTime would then report it as existing.
  if (directories_.count(parent) != 0) mtimes_[parent] = ++clock_;
}

std::unique_ptr<ReadableFile> MemEnv::Open(const std::string& path, OpenMode mode, Links) {
  if (path.empty()) return std::make_unique<StringFile>("");
  auto it = files_.find(path);
  if (it == files_.end()) return nullptr;
  if (mode == OpenMode::kReadWrite && read_only_.count(path)) return nullptr;
  return std::make_unique<StringFile>(it->second);
}

std::unique_ptr<WritableFile> MemEnv::Create(const std::string& path) {
  if (path.empty() || !ParentExists(path) || directories_.count(path) || read_only_.count(path)) {
    return nullptr;
  }
  // Must come before files_[path], which inserts the path. Emptying an existing file leaves the
  // directory's time alone.
  if (files_.count(path) == 0) EntryAddedOrRemoved(path);
  std::string& content = files_[path];
  content.clear();
  // The file's time is set here; later Appends do not move it.
  mtimes_[path] = ++clock_;
  return std::make_unique<MemWritableFile>(&content);
}

bool MemEnv::EntryExists(const std::string& path) {
  return files_.count(path) != 0 || directories_.count(path) != 0;
}

std::optional<std::vector<std::string>> MemEnv::ListDirectory(const std::string& path) {
  if (directories_.count(path) == 0) return std::nullopt;
  // The root already ends in its slash; "//" would match no entry.
  const std::string prefix = path == "/" ? "/" : path + "/";
  std::vector<std::string> names;
  auto add = [&](const std::string& entry) {
    // Only direct children pass. For "/a", "/a/b" adds "b", "/a/b/c" has a further slash, and
    // "/ab" lacks the prefix "/a/". The size test drops the root from its own listing.
    if (entry.size() > prefix.size() && entry.compare(0, prefix.size(), prefix) == 0 &&
        entry.find('/', prefix.size()) == std::string::npos) {
      names.push_back(entry.substr(prefix.size()));
    }
  };
  for (const auto& [file, content] : files_) add(file);
  for (const std::string& dir : directories_) add(dir);
  return names;
}

bool MemEnv::Delete(const std::string& path) {
  if (files_.erase(path) == 0) return false;
  mtimes_.erase(path);
  EntryAddedOrRemoved(path);
  return true;
}

std::optional<std::string> MemEnv::ReadWholeFile(const std::string& path, size_t max_bytes) {
  auto it = files_.find(path);
  if (it == files_.end() || it->second.size() > max_bytes) return std::nullopt;
  return it->second;
}

bool MemEnv::ReplaceFile(const std::string& path, std::string_view contents) {
  if (path.empty() || !ParentExists(path) || read_only_.count(path)) return false;
  files_[path] = std::string(contents);
  mtimes_[path] = ++clock_;
  EntryAddedOrRemoved(path);  // renamed over the old one
  return true;
}

std::optional<int64_t> MemEnv::ModificationTime(const std::string& path) {
  auto it = mtimes_.find(path);
  if (it == mtimes_.end()) {
    // An entry that was never given a time reports 0; nullopt is kept for paths that do not exist.
    return files_.count(path) || directories_.count(path) ? std::optional<int64_t>(0)
                                                          : std::nullopt;
  }
  return it->second;
}

}  // namespace zevro
