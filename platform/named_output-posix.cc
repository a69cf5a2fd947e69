#include "platform/named_output.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <utility>

#include "platform/pending_file-posix.h"
#include "platform/real_path.h"

namespace zevro {
namespace {

constexpr int kOpenFlags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The path of the open file `fd` as the system names it, checked against
// the file itself; nullopt when it cannot be told.
std::optional<std::string> PathOfDescriptor(int fd, const struct stat& st) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char buffer[PATH_MAX + 1];
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
  if (n <= 0 || buffer[0] != '/') return std::nullopt;
  const std::string path(buffer, static_cast<size_t>(n));
  struct stat now;
  if (::stat(path.c_str(), &now) != 0 || !SameFile(now, st)) return std::nullopt;
  return RealPath(path);
}

// Written where it is: the standard output, a device, a FIFO, a pipe or a
// socket.
class InPlaceOutput final : public NamedOutput {
 public:
  InPlaceOutput(int fd, bool owned, std::string real_path)
      : fd_(fd), owned_(owned), real_path_(std::move(real_path)) {}
  ~InPlaceOutput() override { Abandon(); }

  bool Append(std::string_view bytes) override {
    if (failed_ || fd_ < 0) return false;
    if (!WriteAll(fd_, bytes)) failed_ = true;
    return !failed_;
  }
  bool Commit() override {
    if (fd_ < 0) return false;
    if (owned_ && ::close(fd_) != 0) failed_ = true;
    fd_ = -1;
    return !failed_;
  }
  void Abandon() override {
    if (owned_ && fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  const std::string& real_path() const override { return real_path_; }
  int directory() const override { return -1; }

 private:
  int fd_;
  bool owned_;
  std::string real_path_;
  bool failed_ = false;
};

// A regular file replaced, or a new one made, through a temporary file
// beside it.
class ReplacingOutput final : public NamedOutput {
 public:
  // `mode`: the permission bits of the file replaced, nullopt for a new
  // one. `made`: the file the open made, to be removed when abandoned.
  ReplacingOutput(std::unique_ptr<PendingFile> file, std::string name, std::string real_path,
                  std::optional<mode_t> mode, std::optional<struct stat> made)
      : file_(std::move(file)),
        name_(std::move(name)),
        real_path_(std::move(real_path)),
        mode_(mode),
        made_(made),
        made_guard_(made ? file_->directory() : -1, name_) {}
  ~ReplacingOutput() override { Abandon(); }

  bool Append(std::string_view bytes) override { return file_ != nullptr && file_->Append(bytes); }
  bool Commit() override {
    if (file_ == nullptr || !file_->Commit(name_, mode_)) return false;
    made_.reset();
    made_guard_.Release();
    return true;
  }
  void Abandon() override {
    if (file_ == nullptr) return;
    file_->Abandon();
    struct stat now;
    if (made_ && ::fstatat(file_->directory(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(now.st_mode) && SameFile(now, *made_) && now.st_size == 0) {
      ::unlinkat(file_->directory(), name_.c_str(), 0);
    }
    made_.reset();
    made_guard_.Release();
  }
  const std::string& real_path() const override { return real_path_; }
  int directory() const override { return file_ == nullptr ? -1 : file_->directory(); }

 private:
  std::unique_ptr<PendingFile> file_;
  std::string name_;
  std::string real_path_;
  std::optional<mode_t> mode_;
  std::optional<struct stat> made_;
  TemporaryGuard made_guard_;  // a signal removes the file the open made too
};

// The output that replaces the regular file `existing` (nullopt: makes a
// new one) at `real_path`; `made` when the open made that file.
std::unique_ptr<NamedOutput> Replacing(const std::string& real_path,
                                       std::optional<struct stat> existing, bool made) {
  const std::string name = LastComponent(real_path);
  Descriptor directory(::open(ParentOf(real_path).c_str(), kDirectoryFlags));
  if (!directory.valid()) return nullptr;
  // The directory must still hold the file that was opened.
  struct stat st;
  if (existing && (::fstatat(directory.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                   !SameFile(st, *existing))) {
    errno = ESTALE;
    return nullptr;
  }
  // Private until it is put in place, then with the bits of the file it
  // replaces (the read, write and execute bits; a set-id bit would go with
  // any write); a new file gets those that the shell would give it.
  std::unique_ptr<PendingFile> file =
      PendingFile::Begin(std::move(directory), existing ? 0600 : 0666, true);
  if (file == nullptr) return nullptr;
  std::optional<mode_t> mode;
  if (existing) mode = static_cast<mode_t>(existing->st_mode & 0777);
  return std::make_unique<ReplacingOutput>(std::move(file), name, real_path, mode,
                                           made ? existing : std::nullopt);
}

}  // namespace

std::unique_ptr<NamedOutput> OpenNamedOutput(const std::string& path, int standard_output,
                                             NamedOutputError* error) {
  *error = NamedOutputError::kFailed;
  struct stat st;
  if (path == kStandardOutputName) {
    if (::isatty(standard_output)) {
      *error = NamedOutputError::kTerminal;
      return nullptr;
    }
    if (::fstat(standard_output, &st) != 0) return nullptr;
    std::string real;
    if (S_ISREG(st.st_mode)) real = PathOfDescriptor(standard_output, st).value_or("");
    *error = NamedOutputError::kNone;
    return std::make_unique<InPlaceOutput>(standard_output, false, std::move(real));
  }
  if (path.empty() || path.find('\0') != std::string::npos) return nullptr;
  // Opened as given, as the shell opens it, but not emptied.
  Descriptor fd(::open(path.c_str(), kOpenFlags));
  bool made = false;
  if (!fd.valid() && errno == ENOENT) {
    if (::lstat(path.c_str(), &st) != 0) {
      // Nothing under the name: a new file beside it.
      const std::optional<std::string> planned = PlannedPath(path);
      std::unique_ptr<NamedOutput> out =
          planned ? Replacing(*planned, std::nullopt, false) : nullptr;
      if (out != nullptr) *error = NamedOutputError::kNone;
      return out;
    }
    // A link to a missing file: the system makes the file where it leads.
    fd = Descriptor(::open(path.c_str(), kOpenFlags | O_CREAT, 0666));
    made = fd.valid();
  }
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0) return nullptr;
  if (::isatty(fd.get())) {
    *error = NamedOutputError::kTerminal;
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = NamedOutputError::kNone;
    return std::make_unique<InPlaceOutput>(fd.Release(), true, "");
  }
  std::optional<std::string> real = PathOfDescriptor(fd.get(), st);
  if (!real) {
    // Without /proc: the same file by the system's resolution of the name.
    real = RealPath(path);
    struct stat found;
    if (real && (::stat(real->c_str(), &found) != 0 || !SameFile(found, st))) real.reset();
  }
  std::unique_ptr<NamedOutput> out = real ? Replacing(*real, st, made) : nullptr;
  if (out == nullptr) {
    const int saved = errno;
    struct stat now;
    // Not kept: a file the open made goes again.
    if (made && real && ::lstat(real->c_str(), &now) == 0 && SameFile(now, st) &&
        now.st_size == 0) {
      ::unlink(real->c_str());
    }
    errno = saved;
    return nullptr;
  }
  *error = NamedOutputError::kNone;
  return out;
}

}  // namespace zevro
