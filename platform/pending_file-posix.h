// What the output files of the platform share (for platform/*-posix.cc
// only): a file descriptor owned by one object, whole writes, the listing
// of an open directory, and a file
// written under a temporary name of the run (platform/temporary_files.h)
// in an open directory and renamed onto its name there when whole.
#ifndef ZEVRO_PLATFORM_PENDING_FILE_POSIX_H_
#define ZEVRO_PLATFORM_PENDING_FILE_POSIX_H_

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/temporary_files.h"

namespace zevro {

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

// Writes all of `bytes`, going on after short writes and interruptions;
// false on an error or when the system takes nothing.
bool WriteAll(int fd, std::string_view bytes);

// A copy of `fd` of its own (close-on-exec), or an invalid one.
Descriptor Duplicate(int fd);

// Hands every entry of the open directory `directory` but "." and ".." to
// `take`, in the order the system lists them; false when it cannot be read.
bool ForEachEntryOf(int directory, const std::function<void(const struct dirent&)>& take);

class PendingFile {
 public:
  // Begins a temporary file in `directory` (kept open by the object) with
  // the permission bits `mode` (less the umask); nullptr when it cannot be
  // made. The temporary files of dead runs there are removed first when
  // `tidy` is set.
  static std::unique_ptr<PendingFile> Begin(Descriptor directory, mode_t mode, bool tidy);
  // Removes the temporary file unless it was put in place.
  ~PendingFile() { Abandon(); }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  int directory() const { return directory_.get(); }
  bool Append(std::string_view bytes);
  // Closes the file, gives it the permission bits `mode` when given, and
  // renames it onto `name`. False when this or any earlier step failed (the
  // temporary file is then removed).
  bool Commit(const std::string& name, std::optional<mode_t> mode = std::nullopt);
  void Abandon();

 private:
  PendingFile(Descriptor directory, std::string temporary)
      : directory_(std::move(directory)),
        temporary_(std::move(temporary)),
        guard_(directory_.get(), temporary_) {}

  Descriptor directory_;
  std::string temporary_;
  TemporaryGuard guard_;  // made before the file, so that no moment goes unguarded
  Descriptor fd_;
  bool failed_ = false;
  bool committed_ = false;
};

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_PENDING_FILE_POSIX_H_
