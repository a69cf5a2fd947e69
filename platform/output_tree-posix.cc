/*
 * Creates, lists, reads and removes files below one root directory, working from open descriptors
 * rather than whole paths and following no link below the root. Creating a file opens or makes its
 * directories one step at a time and starts a pending file in the last one; the file gets its
 * final name only when it is committed. Directories opened for creation are kept in a map for
 * reuse, while removals look up their directory afresh from the root.
 */
#include "platform/output_tree.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dir_entries-posix.h"
#include "platform/pending_file-posix.h"
#include "platform/temporary_files.h"

namespace zevro {
namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr size_t kOpenDirectories = 256;

// Opens the directory `name` in `parent`, making it when missing and
// replacing a link or another kind of entry that stands in its place.
Descriptor OpenOrMakeDirectory(int parent, const std::string& name) {
  // Each pass tries the open, then clears what stands in the way and makes the directory for the
  // next pass to open. A plain file in its place takes two passes: ENOTDIR, unlink and mkdirat,
  // then the open succeeds. EEXIST is accepted because another process may have made the entry
  // meanwhile, and the limit ends the loop if the entry keeps changing.
  for (int attempt = 0; attempt < 3; ++attempt) {
    Descriptor dir(::openat(parent, name.c_str(), kDirectoryFlags));
    if (dir.valid()) return dir;
    if (errno == ELOOP || errno == ENOTDIR) {
      // A link or a file inside the tree: removed as an entry.
      if (::unlinkat(parent, name.c_str(), 0) != 0 && errno != ENOENT) return Descriptor();
    } else if (errno != ENOENT) {
      return Descriptor();
    }
    if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) return Descriptor();
  }
  return Descriptor();
}

class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(std::unique_ptr<PendingFile> file, std::string name)
      : file_(std::move(file)), name_(std::move(name)) {}

  bool Append(std::string_view bytes) override { return file_->Append(bytes); }
  bool Commit() override { return file_->Commit(name_); }

 private:
  std::unique_ptr<PendingFile> file_;
  std::string name_;
};

class PosixOutputTree final : public OutputTree {
 public:
  explicit PosixOutputTree(Descriptor root) : root_(std::move(root)) {}

  std::unique_ptr<OutputFile> Create(const std::vector<std::string>& directories,
                                     const std::string& name) override {
    // All names are checked before OpenDirectory runs, since that makes directories: a bad name
    // must fail before anything changes on disk.
    if (!IsSingleComponent(name)) return nullptr;
    for (const std::string& directory : directories) {
      if (!IsSingleComponent(directory)) return nullptr;
    }
    const int parent = OpenDirectory(directories);
    if (parent < 0) return nullptr;
    // The pending file gets a descriptor of its own, because `parent` is only borrowed from the
    // map and is closed when the map is cleared.
    std::unique_ptr<PendingFile> file = PendingFile::Begin(Duplicate(parent), 0666, false);
    if (file == nullptr) return nullptr;
    return std::make_unique<PosixOutputFile>(std::move(file), name);
  }

  bool Walk(const WalkVisitor& visit) override {
    std::vector<std::string> directories;
    return WalkDirectory(root_.get(), directories, visit);
  }

  std::unique_ptr<ReadableFile> Open(const std::string& name) override {
    if (!IsSingleComponent(name)) return nullptr;
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; fstat then turns away
    // whatever is not a regular file.
    Descriptor fd(
        ::openat(root_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    return std::make_unique<TreeFile>(std::move(fd), static_cast<uint64_t>(st.st_size));
  }

  void RemoveIfStale(const std::vector<std::string>& directories,
                     const std::string& name) override {
    bool missing = false;
    Descriptor directory = FindDirectory(directories, &missing);
    if (directory.valid() && IsStaleTemporary(directory.get(), name)) {
      ::unlinkat(directory.get(), name.c_str(), 0);
    }
  }

  bool Remove(const std::vector<std::string>& directories, const std::string& name) override {
    if (!IsSingleComponent(name)) return false;
    open_.clear();  // a directory kept open may be the one removed
    bool missing = false;
    Descriptor parent = FindDirectory(directories, &missing);
    if (!parent.valid()) return false;
    if (::unlinkat(parent.get(), name.c_str(), 0) == 0) return true;
    // Linux answers EISDIR when a plain unlink meets a directory. The second call removes only an
    // empty one, so its contents must go first.
    return errno == EISDIR && ::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) == 0;
  }

 private:
  // A file of the tree read by position.
  class TreeFile final : public ReadableFile {
   public:
    TreeFile(Descriptor fd, uint64_t size) : fd_(std::move(fd)), size_(size) {}
    int64_t ReadAt(uint64_t offset, void* buf, size_t n) override {
      // Reads stop at the size taken at open, even if the file grows later. With size 10, offset 8
      // and n 100, at most 2 bytes are read; an offset of 10 or more gives 0.
      if (offset >= size_) return 0;
      n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
      for (;;) {
        const ssize_t got = ::pread(fd_.get(), buf, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        return got;
      }
    }
    std::optional<uint64_t> SizeAtOpen() override { return size_; }

   private:
    Descriptor fd_;
    uint64_t size_;
  };

  // The existing directory below the root, each step taken without
  // following a link; invalid when it cannot be had (`*missing` when a
  // step is not there).
  Descriptor FindDirectory(const std::vector<std::string>& directories, bool* missing) {
    // Starting from a duplicate gives the caller a descriptor to own, also when `directories` is
    // empty and the root itself is the answer.
    Descriptor directory = Duplicate(root_.get());
    for (const std::string& name : directories) {
      if (!IsSingleComponent(name)) return Descriptor();
      directory = Descriptor(::openat(directory.get(), name.c_str(), kDirectoryFlags));
      if (!directory.valid()) {
        *missing = errno == ENOENT;
        return directory;
      }
    }
    return directory;
  }

  static bool WalkDirectory(int directory, std::vector<std::string>& directories,
                            const WalkVisitor& visit) {
    std::vector<std::string> names;
    // The whole listing is taken before the first visit, so a visitor may remove entries without
    // disturbing it; sorting makes the order independent of the file system.
    if (!ForEachEntryOf(directory,
                        [&](const struct dirent& entry) { names.emplace_back(entry.d_name); })) {
      return false;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      struct stat st;
      if (::fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;  // gone since it was listed
        return false;
      }
      // The status is that of the entry itself, so a link to a directory counts as kOther and is
      // not entered.
      EntryKind kind = S_ISDIR(st.st_mode) ? EntryKind::kDirectory : EntryKind::kOther;
      if (S_ISREG(st.st_mode) && TemporaryNameProcess(name)) {
        kind =
            IsStaleTemporary(directory, name) ? EntryKind::kStaleTemporary : EntryKind::kTemporary;
      }
      // A directory is visited before its contents. False from the walk means either that the
      // visitor stopped it or that a step failed; the two are not told apart.
      const WalkStep step = visit(directories, name, kind);
      if (step == WalkStep::kStop) return false;
      if (step != WalkStep::kEnter || kind != EntryKind::kDirectory) continue;
      Descriptor inner(::openat(directory, name.c_str(), kDirectoryFlags));
      if (!inner.valid()) return false;
      // One vector serves the whole recursion, so the push and pop must stay paired, or later
      // visits would be given a wrong path.
      directories.push_back(name);
      const bool walked = WalkDirectory(inner.get(), directories, visit);
      directories.pop_back();
      if (!walked) return false;
    }
    return true;
  }

  // The directory below the root, each step taken without following a link;
  // -1 when it cannot be had. The directories opened stay open (up to
  // kOpenDirectories; then they are closed and the count starts again), so
  // that the files of a folder, written in any order, open it about once.
  int OpenDirectory(const std::vector<std::string>& directories) {
    std::vector<std::string> keys(directories.size());
    for (size_t i = 0; i < directories.size(); ++i) {
      // For a, b, c the keys are "a", "a/b" and "a/b/c". Names hold no slash, as Create has
      // checked, so two different paths cannot share a key.
      keys[i] = (i == 0 ? std::string() : keys[i - 1] + "/") + directories[i];
    }
    int parent = root_.get();
    size_t known = directories.size();
    // Searches from the deepest path upwards: with "a/b" already open, `known` stays 2 and only
    // "c" is opened below. If nothing is found it reaches 0 and the steps start at the root.
    for (; known > 0; --known) {
      const auto found = open_.find(keys[known - 1]);
      if (found != open_.end()) {
        parent = found->second.get();
        break;
      }
    }
    for (size_t i = known; i < directories.size(); ++i) {
      Descriptor next = OpenOrMakeDirectory(parent, directories[i]);
      if (!next.valid()) return -1;
      if (open_.size() >= kOpenDirectories) open_.clear();  // `parent` is used no more
      // Moving the descriptor into the map does not change its number, so `parent` stays usable
      // until the map is next cleared.
      parent = next.get();
      open_.emplace(keys[i], std::move(next));
    }
    return parent;
  }

  Descriptor root_;
  std::unordered_map<std::string, Descriptor> open_;  // by their path below the root
};

}  // namespace

bool IsSingleComponent(std::string_view name) {
  // The explicit length 2 makes the zero byte one of the characters searched for; taken as a plain
  // C string, the literal would end after the slash.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::unique_ptr<OutputTree> OpenOutputTree(const std::string& root, bool create_root) {
  if (root.empty() || root.find('\0') != std::string::npos) return nullptr;
  // Without O_NOFOLLOW, unlike the steps below it: the root may itself be a link to a directory.
  Descriptor dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid() && errno == ENOENT && create_root) {
    // Makes only the last component, so a missing parent directory is a failure. After EEXIST the
    // second open decides whether the entry is a usable directory.
    if (::mkdir(root.c_str(), 0777) != 0 && errno != EEXIST) return nullptr;
    dir = Descriptor(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  if (!dir.valid()) return nullptr;
  return std::make_unique<PosixOutputTree>(std::move(dir));
}

}  // namespace zevro
