#include "platform/pending_file-posix.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zevro {
namespace {

constexpr int kTemporaryFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;

}  // namespace

std::unique_ptr<PendingFile> PendingFile::Begin(Descriptor directory, mode_t mode, bool tidy) {
  if (!directory.valid()) return nullptr;
  if (tidy) RemoveStaleTemporaries(directory.get());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::unique_ptr<PendingFile> file(new PendingFile(std::move(directory), NewTemporaryName()));
    file->fd_ = Descriptor(
        ::openat(file->directory_.get(), file->temporary_.c_str(), kTemporaryFlags, mode));
    if (file->fd_.valid()) return file;
    const int error = errno;
    file->temporary_.clear();  // not made: nothing to remove
    if (error != EEXIST) {
      errno = error;
      return nullptr;
    }
    // The name is someone's: another one, in the same directory.
    file->guard_.Release();
    directory = std::move(file->directory_);
  }
  return nullptr;
}

bool PendingFile::Append(std::string_view bytes) {
  if (failed_ || !fd_.valid()) return false;
  if (!WriteAll(fd_.get(), bytes)) failed_ = true;
  return !failed_;
}

bool PendingFile::Commit(const std::string& name, std::optional<mode_t> mode) {
  if (!fd_.valid()) return false;
  if (mode && ::fchmod(fd_.get(), *mode) != 0) failed_ = true;
  if (::close(fd_.Release()) != 0) failed_ = true;
  if (failed_ ||
      ::renameat(directory_.get(), temporary_.c_str(), directory_.get(), name.c_str()) != 0) {
    Abandon();
    return false;
  }
  committed_ = true;
  guard_.Release();
  return true;
}

void PendingFile::Abandon() {
  fd_.Reset();
  if (!committed_ && !temporary_.empty()) {
    ::unlinkat(directory_.get(), temporary_.c_str(), 0);
    temporary_.clear();
  }
  guard_.Release();
}

}  // namespace zevro
