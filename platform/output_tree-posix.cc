#include "platform/output_tree.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace zevro {
namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kTemporaryFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
constexpr char kTemporaryPrefix[] = ".zevexport-";
// Largest piece handed to one write(2).
constexpr size_t kWriteChunk = 1 << 20;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Opens the directory `name` in `parent`, making it when missing and
// replacing a link or another kind of entry that stands in its place.
Descriptor OpenOrMakeDirectory(int parent, const std::string& name) {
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

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), kWriteChunk));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(Descriptor directory, std::string temporary, std::string name, int fd)
      : directory_(std::move(directory)),
        temporary_(std::move(temporary)),
        name_(std::move(name)),
        fd_(fd) {}
  ~PosixOutputFile() override { Abandon(); }

  bool Append(std::string_view bytes) override {
    if (failed_ || !fd_.valid()) return false;
    if (!WriteAll(fd_.get(), bytes)) failed_ = true;
    return !failed_;
  }

  bool Commit() override {
    if (!fd_.valid()) return false;
    if (::close(fd_.Release()) != 0) failed_ = true;
    if (failed_) {
      Abandon();
      return false;
    }
    if (::renameat(directory_.get(), temporary_.c_str(), directory_.get(), name_.c_str()) != 0) {
      Abandon();
      return false;
    }
    committed_ = true;
    return true;
  }

 private:
  void Abandon() {
    fd_.Reset();
    if (!committed_ && !temporary_.empty()) {
      ::unlinkat(directory_.get(), temporary_.c_str(), 0);
      temporary_.clear();
    }
  }

  Descriptor directory_;
  std::string temporary_;
  std::string name_;
  Descriptor fd_;
  bool failed_ = false;
  bool committed_ = false;
};

class PosixOutputTree final : public OutputTree {
 public:
  explicit PosixOutputTree(Descriptor root) : root_(std::move(root)) {}

  std::unique_ptr<OutputFile> Create(const std::vector<std::string>& directories,
                                     const std::string& name) override {
    if (!IsSingleComponent(name)) return nullptr;
    for (const std::string& directory : directories) {
      if (!IsSingleComponent(directory)) return nullptr;
    }
    const int parent = OpenDirectory(directories);
    if (parent < 0) return nullptr;
    Descriptor directory(::fcntl(parent, F_DUPFD_CLOEXEC, 0));
    if (!directory.valid()) return nullptr;
    static const std::string prefix = std::string(kTemporaryPrefix) + std::to_string(::getpid());
    static std::atomic<unsigned long> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string temporary = prefix + "-" + std::to_string(counter++);
      const int fd = ::openat(directory.get(), temporary.c_str(), kTemporaryFlags, 0666);
      if (fd >= 0) {
        return std::make_unique<PosixOutputFile>(std::move(directory), std::move(temporary), name,
                                                 fd);
      }
      if (errno != EEXIST) return nullptr;
    }
    return nullptr;
  }

  bool Remove(const std::vector<std::string>& directories, const std::string& name) override {
    if (!IsSingleComponent(name)) return false;
    open_.clear();
    Descriptor parent(::fcntl(root_.get(), F_DUPFD_CLOEXEC, 0));
    for (const std::string& directory : directories) {
      if (!IsSingleComponent(directory) || !parent.valid()) return false;
      parent = Descriptor(::openat(parent.get(), directory.c_str(), kDirectoryFlags));
    }
    if (!parent.valid()) return false;
    if (::unlinkat(parent.get(), name.c_str(), 0) == 0) return true;
    return errno == EISDIR && ::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) == 0;
  }

 private:
  // The directory below the root, each step taken without following a link;
  // -1 when it cannot be had. The directories of the last call stay open,
  // so that files written folder by folder open each folder once.
  int OpenDirectory(const std::vector<std::string>& directories) {
    size_t kept = 0;
    while (kept < open_.size() && kept < directories.size() &&
           open_[kept].first == directories[kept]) {
      ++kept;
    }
    open_.resize(kept);
    for (size_t i = kept; i < directories.size(); ++i) {
      const int parent = i == 0 ? root_.get() : open_.back().second.get();
      Descriptor next = OpenOrMakeDirectory(parent, directories[i]);
      if (!next.valid()) return -1;
      open_.emplace_back(directories[i], std::move(next));
    }
    return open_.empty() ? root_.get() : open_.back().second.get();
  }

  Descriptor root_;
  std::vector<std::pair<std::string, Descriptor>> open_;
};

}  // namespace

bool IsSingleComponent(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::unique_ptr<OutputTree> OpenOutputTree(const std::string& root, bool create_root) {
  if (root.empty() || root.find('\0') != std::string::npos) return nullptr;
  Descriptor dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid() && errno == ENOENT && create_root) {
    if (::mkdir(root.c_str(), 0777) != 0 && errno != EEXIST) return nullptr;
    dir = Descriptor(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  if (!dir.valid()) return nullptr;
  return std::make_unique<PosixOutputTree>(std::move(dir));
}

}  // namespace zevro
