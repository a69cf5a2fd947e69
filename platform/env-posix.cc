#include "platform/env.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/descriptor-posix.h"
#include "platform/dir_entries-posix.h"
#include "platform/emptied_file.h"
#include "platform/folded_names.h"
#include "platform/real_path.h"

namespace zevro {
namespace {

// Output is gathered up to this size before it is written.
constexpr size_t kWriteBuffer = 64 << 10;

// Reads by position, never past the size the file had when it was opened.
class PosixReadableFile final : public ReadableFile {
 public:
  PosixReadableFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~PosixReadableFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  int64_t ReadAt(uint64_t offset, void* buf, size_t n) override {
    if (fd_ < 0 || offset >= size_) return 0;  // the standard input stand-in reads nothing
    n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    size_t total = 0;
    char* out = static_cast<char*>(buf);
    while (total < n) {
      ssize_t got = ::pread(fd_, out + total, n - total, static_cast<off_t>(offset + total));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      if (got == 0) break;
      total += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(total);
  }
  std::optional<uint64_t> SizeAtOpen() override {
    return fd_ < 0 ? std::nullopt : std::optional<uint64_t>(size_);
  }

 private:
  int fd_;
  uint64_t size_;
};

// Buffers whole records; on any failure the file is cut back to the end of
// the last record that reached it whole, and every later call fails.
class PosixWritableFile final : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) { buffer_.reserve(kWriteBuffer); }
  ~PosixWritableFile() override { Close(); }

  bool Append(std::string_view record) override {
    if (failed_ || fd_ < 0) return false;
    if (buffer_.size() + record.size() > kWriteBuffer && !WriteBuffered(buffer_.size())) {
      return false;
    }
    buffer_.append(record);
    record_ends_.push_back(buffer_.size());
    return true;
  }

  std::string& BeginRecord() override {
    record_start_ = buffer_.size();
    return buffer_;
  }

  bool EndRecord() override {
    if (failed_ || fd_ < 0) {
      buffer_.resize(record_start_);
      return false;
    }
    record_ends_.push_back(buffer_.size());
    // Written once the buffer is full, this record with it.
    return buffer_.size() < kWriteBuffer || WriteBuffered(buffer_.size());
  }

  bool Flush() override {
    if (failed_ || fd_ < 0) return false;
    return WriteBuffered(buffer_.size());
  }

  uint64_t StoredSize() override { return committed_; }

  bool CutBack(uint64_t size) override {
    if (fd_ < 0) return false;
    bool ok = true;
    if (size > committed_) {
      // The records up to `size` are still buffered: write them.
      const uint64_t wanted = size - committed_;
      ok = !failed_ && wanted <= buffer_.size() && WriteBuffered(static_cast<size_t>(wanted));
    } else if (size < committed_) {
      ok = ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
      if (ok) committed_ = size;
    }
    buffer_.clear();
    record_ends_.clear();
    failed_ = true;
    return ok && committed_ == size;
  }

  bool Close() override {
    if (fd_ < 0) return false;
    bool ok = !failed_ && WriteBuffered(buffer_.size());
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    failed_ = !ok;
    return ok;
  }

 private:
  // Writes the first `size` buffered bytes, which end a record.
  bool WriteBuffered(size_t size) {
    if (size == 0) return true;
    size_t written = 0;
    if (!WriteAll(fd_, std::string_view(buffer_.data(), size), &written)) {
      // Keep only the records that reached the file whole.
      size_t keep = 0;
      for (size_t end : record_ends_) {
        if (end <= written) keep = end;
      }
      if (::ftruncate(fd_, static_cast<off_t>(committed_ + keep)) != 0) {
        // Nothing more can be done; the file stays as the kernel left it.
      }
      committed_ += keep;
      buffer_.clear();
      record_ends_.clear();
      failed_ = true;
      return false;
    }
    committed_ += size;
    buffer_.erase(0, size);
    size_t kept = 0;
    for (size_t end : record_ends_) {
      if (end > size) record_ends_[kept++] = end - size;
    }
    record_ends_.resize(kept);
    return true;
  }

  int fd_;
  bool failed_ = false;
  uint64_t committed_ = 0;
  std::string buffer_;
  size_t record_start_ = 0;  // where the record made in place begins
  std::vector<size_t> record_ends_;
};

// True for the reasons of a failed open or look-up that mean "no file to
// use here"; any other reason is a failure of the system.
bool MeansNoFile(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case ELOOP:
    case ENAMETOOLONG:
    case EISDIR:
    case ENXIO:
    case ENODEV:
      return true;
    default:
      return false;
  }
}

OpenError ErrorOf(int error) {
  return MeansNoFile(error) ? OpenError::kNoFile : OpenError::kFailed;
}

bool HasZeroByte(const std::string& path) { return path.find('\0') != std::string::npos; }

int64_t Nanoseconds(const struct timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

// A bare name of an entry: not empty, no '/', no zero byte, not "." or "..".
bool IsBareName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// A directory held by a descriptor that only finds it (O_PATH): that needs
// no read permission, and every look-up is relative to it.
class PosixDirectory final : public Directory {
 public:
  explicit PosixDirectory(int fd) : fd_(fd) {}
  ~PosixDirectory() override { ::close(fd_); }

  std::optional<int64_t> ModificationTime() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return std::nullopt;
    return Nanoseconds(st.st_mtim);
  }

  bool ForEachEntry(const std::function<void(std::string_view, EntryKind)>& take) override {
    return Seen(ForEachEntryOf(fd_, [&](const struct dirent& e) {
      take(e.d_name, e.d_type == DT_REG       ? EntryKind::kRegularFile
                     : e.d_type == DT_UNKNOWN ? EntryKind::kUnknown
                                              : EntryKind::kOther);
    }));
  }

  bool EntryExists(const std::string& name) override {
    struct stat st;
    return IsBareName(name) && Seen(::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0);
  }

  std::unique_ptr<ReadableFile> OpenFile(const std::string& name, EntryKind listed) override {
    if (!IsBareName(name)) return nullptr;
    struct stat st;
    if (listed != EntryKind::kRegularFile &&
        (!Seen(::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) ||
         !S_ISREG(st.st_mode))) {
      return nullptr;
    }
    const int fd =
        ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (!Seen(fd >= 0)) return nullptr;
    // The entry may have changed since it was listed.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixReadableFile>(fd, static_cast<uint64_t>(st.st_size));
  }

  bool failed() const override { return failed_; }

 private:
  // `ok`, noting a failure whose errno is a failure of the system.
  bool Seen(bool ok) {
    if (!ok && !MeansNoFile(errno)) failed_ = true;
    return ok;
  }

  int fd_;
  bool failed_ = false;
};

// A directory that could not be held open for a reason of the system: it is
// reached through its path instead, and that failure is told.
class UnheldDirectory final : public Directory {
 public:
  explicit UnheldDirectory(std::unique_ptr<Directory> by_path) : by_path_(std::move(by_path)) {}
  std::optional<int64_t> ModificationTime() override { return by_path_->ModificationTime(); }
  bool ForEachEntry(const std::function<void(std::string_view, EntryKind)>& take) override {
    return by_path_->ForEachEntry(take);
  }
  bool EntryExists(const std::string& name) override { return by_path_->EntryExists(name); }
  std::unique_ptr<ReadableFile> OpenFile(const std::string& name, EntryKind listed) override {
    return by_path_->OpenFile(name, listed);
  }
  bool failed() const override { return true; }

 private:
  std::unique_ptr<Directory> by_path_;
};

class PosixEnvImpl final : public Env {
 public:
  std::unique_ptr<ReadableFile> Open(const std::string& path, OpenMode mode, Links links) override {
    OpenError ignored;
    return OpenWithError(path, mode, links, &ignored);
  }

  std::unique_ptr<ReadableFile> OpenWithError(const std::string& path, OpenMode mode, Links links,
                                              OpenError* error) override {
    *error = OpenError::kNone;
    if (path.empty()) return std::make_unique<PosixReadableFile>(-1, 0);
    struct stat st;
    int fd = OpenRegular(path, mode == OpenMode::kReadWrite ? O_RDWR : O_RDONLY, links, &st, error);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixReadableFile>(fd, static_cast<uint64_t>(st.st_size));
  }

  std::unique_ptr<WritableFile> Create(const std::string& given_path) override {
    if (given_path.empty() || HasZeroByte(given_path)) return nullptr;
    // A file of the name in another case is the one replaced.
    const std::string path = Resolve(given_path);
    constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // A second look when the entry changed between the look and the open.
    for (int attempt = 0; attempt < 2; ++attempt) {
      struct stat st;
      if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
          // The link itself is replaced, never written through.
          if (::unlink(path.c_str()) != 0) return nullptr;
        } else if (!S_ISREG(st.st_mode)) {
          return nullptr;  // a directory, FIFO, device or socket is no output file
        } else {
          int fd = ::open(path.c_str(), kFlags);
          if (fd < 0) {
            if (errno == ELOOP || errno == ENOENT) continue;
            return nullptr;
          }
          // Emptied only once it is known to be a regular file.
          if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return nullptr;
          }
          return std::make_unique<PosixWritableFile>(WritableAfterEmptying(fd));
        }
      } else if (errno != ENOENT) {
        return nullptr;
      }
      int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
      if (fd >= 0) return std::make_unique<PosixWritableFile>(fd);
      if (errno != EEXIST) return nullptr;
    }
    return nullptr;
  }

  bool CreateProbe(const std::string& path) override {
    if (path.empty() || HasZeroByte(path)) return false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                    0666);
    if (fd < 0) return false;
    struct stat created;
    const bool known = ::fstat(fd, &created) == 0;
    ::close(fd);
    // Removed only while the name still holds the file created here.
    struct stat now;
    if (known && ::lstat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode) &&
        now.st_dev == created.st_dev && now.st_ino == created.st_ino) {
      ::unlink(path.c_str());
    }
    return true;
  }

  bool EntryExists(const std::string& path) override {
    struct stat st;
    return !path.empty() && !HasZeroByte(path) && ::lstat(Resolve(path).c_str(), &st) == 0;
  }

  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override {
    if (path.empty() || HasZeroByte(path)) return std::nullopt;
    return ReadNames(Resolve(path));
  }

  bool ForEachName(const std::string& path,
                   const std::function<void(std::string_view)>& take) override {
    if (path.empty() || HasZeroByte(path)) return false;
    const int fd = ::open(Resolve(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool listed = ForEachEntryOf(fd, [&](const struct dirent& e) { take(e.d_name); });
    ::close(fd);
    return listed;
  }

  bool Delete(const std::string& path) override {
    return !path.empty() && !HasZeroByte(path) && ::unlink(Resolve(path).c_str()) == 0;
  }

  std::optional<std::string> ReadWholeFile(const std::string& path, size_t max_bytes) override {
    if (path.empty()) return std::nullopt;
    struct stat st;
    OpenError error;
    int fd = OpenRegular(path, O_RDONLY, Links::kFollow, &st, &error);
    if (fd < 0) return std::nullopt;
    std::string content;
    char buf[16384];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || content.size() + static_cast<size_t>(n) > max_bytes) {
        ::close(fd);
        return std::nullopt;
      }
      if (n == 0) break;
      content.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return content;
  }

  bool ReplaceFile(const std::string& given_path, std::string_view contents) override {
    if (given_path.empty() || HasZeroByte(given_path)) return false;
    std::string path = Resolve(given_path);
    mode_t mode = 0666 & ~CurrentUmask();
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
      // An existing file that may not be written stays as it is, as an
      // in-place write would have failed; so does anything but a regular
      // file, which is never opened for the test (a FIFO would block it).
      if (!S_ISREG(st.st_mode)) return false;
      int probe = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (probe < 0) return false;
      ::close(probe);
      mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
      return false;
    }
    std::string temp = path + ".tmpXXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, contents);
    ok = ok && ::fchmod(fd, mode) == 0;
    ok = ok && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    ok = ok && ::rename(name.data(), path.c_str()) == 0;
    if (!ok) ::unlink(name.data());
    return ok;
  }

  std::unique_ptr<Directory> OpenDirectory(const std::string& path) override {
    if (!path.empty() && !HasZeroByte(path)) {
      const int fd = ::open(Resolve(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (fd >= 0) return std::make_unique<PosixDirectory>(fd);
      if (!MeansNoFile(errno)) return std::make_unique<UnheldDirectory>(Env::OpenDirectory(path));
    }
    return Env::OpenDirectory(path);
  }

  std::string FoundPath(const std::string& path) override {
    return HasZeroByte(path) ? path : Resolve(path);
  }

  std::optional<int64_t> ModificationTime(const std::string& path) override {
    struct stat st;
    if (path.empty() || HasZeroByte(path) || ::stat(Resolve(path).c_str(), &st) != 0) {
      return std::nullopt;
    }
    return Nanoseconds(st.st_mtim);
  }

  LocalDate Today() override {
    time_t now = ::time(nullptr);
    struct tm local;
    if (::localtime_r(&now, &local) == nullptr) return {};
    return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
  }

 private:
  struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime = {};
    FoldedNames names;  // read in name order: the first in name order wins
  };

  static mode_t CurrentUmask() {
    mode_t old = ::umask(0);
    ::umask(old);
    return old;
  }

  // Opens a regular file with `access` (O_RDONLY or O_RDWR) after looking
  // at what the name is, so that nothing else is ever opened; `*st` is the
  // file's status at the open. -1 with `*error` set on failure.
  int OpenRegular(const std::string& given_path, int access, Links links, struct stat* st,
                  OpenError* error) {
    *error = OpenError::kNoFile;
    if (HasZeroByte(given_path)) return -1;
    std::string path = Resolve(given_path);
    if (::lstat(path.c_str(), st) != 0) {
      *error = ErrorOf(errno);
      return -1;
    }
    int flags = access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (S_ISLNK(st->st_mode)) {
      if (links == Links::kNoFollow) return -1;
      if (links == Links::kInsideDirectory) {
        std::optional<std::string> directory = RealPath(ParentOf(path));
        std::optional<std::string> target = directory ? RealPath(path) : std::nullopt;
        if (!target) {
          *error = ErrorOf(errno);
          return -1;
        }
        const std::string inside = *directory == "/" ? "/" : *directory + "/";
        if (target->compare(0, inside.size(), inside) != 0) return -1;
        path = *target;
        flags |= O_NOFOLLOW;
      }
      if (::stat(path.c_str(), st) != 0) {
        *error = ErrorOf(errno);
        return -1;
      }
    } else {
      flags |= O_NOFOLLOW;
    }
    if (!S_ISREG(st->st_mode)) return -1;
    // Without a write permission bit for anyone the file is read-only, also
    // for root, who could open it for writing all the same.
    if ((access & O_ACCMODE) == O_RDWR && (st->st_mode & 0222) == 0) return -1;
    const dev_t dev = st->st_dev;
    const ino_t ino = st->st_ino;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
      *error = ErrorOf(errno);
      return -1;
    }
    // The entry may have changed since it was looked at.
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || st->st_dev != dev || st->st_ino != ino) {
      ::close(fd);
      return -1;
    }
    *error = OpenError::kNone;
    return fd;
  }

  // The path with each component that does not exist as given replaced by
  // an entry of its directory that matches it without regard to case. A
  // path that exists as given, or has no such match, comes back unchanged.
  std::string Resolve(const std::string& path) {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) == 0 || errno != ENOENT) return path;
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return path;
    std::string parent;
    if (slash == std::string::npos) {
      parent = ".";
    } else if (slash == 0) {
      parent = "/";
    } else {
      parent = Resolve(path.substr(0, slash));
    }
    std::optional<std::string> match = FindIgnoringCase(parent, name);
    if (!match) return path;
    if (slash == std::string::npos) return *match;
    return (parent == "/" ? "" : parent) + "/" + *match;
  }

  std::optional<std::string> FindIgnoringCase(const std::string& dir, std::string_view name) {
    std::lock_guard<std::mutex> lock(mutex_);
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    auto found = listings_.find(dir);
    if (found == listings_.end() || found->second.dev != st.st_dev ||
        found->second.ino != st.st_ino || found->second.mtime.tv_sec != st.st_mtim.tv_sec ||
        found->second.mtime.tv_nsec != st.st_mtim.tv_nsec) {
      // A listing that could not be read whole is neither used nor kept.
      std::optional<std::vector<std::string>> names = ReadNames(dir);
      if (!names) return std::nullopt;
      Listing listing{st.st_dev, st.st_ino, st.st_mtim, FoldedNames(*names)};
      found = listings_.insert_or_assign(dir, std::move(listing)).first;
    }
    const std::optional<FoldedNames::Entry> match = found->second.names.Find(name);
    if (!match) return std::nullopt;
    return std::string(match->name);
  }

  // The names of the directory `dir`, sorted; nullopt when it cannot be
  // read whole.
  static std::optional<std::vector<std::string>> ReadNames(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::vector<std::string> names;
    const bool listed =
        ForEachEntryOf(fd, [&](const struct dirent& e) { names.emplace_back(e.d_name); });
    ::close(fd);
    if (!listed) return std::nullopt;
    std::sort(names.begin(), names.end());  // the same match on every run
    return names;
  }

  std::mutex mutex_;
  std::map<std::string, Listing> listings_;
};

}  // namespace

Env& PosixEnv() {
  static PosixEnvImpl* env = [] {
    // A write past the file-size limit then fails with EFBIG and is seen.
    ::signal(SIGXFSZ, SIG_IGN);
    return new PosixEnvImpl;
  }();
  return *env;
}

}  // namespace zevro
