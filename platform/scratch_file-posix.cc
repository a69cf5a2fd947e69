/*
 * Keeps a program's intermediate bytes in a private file reached through its descriptor alone.
 * Small appends gather in memory and go to the file when the buffer would overflow or a read needs
 * them. A failed write makes later appends and reads fail until Clear succeeds. OpenScratchFile
 * picks the directory and makes the file there, nameless where the file system allows it.
 */
#include "platform/scratch_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/descriptor-posix.h"
#include "platform/temporary_files.h"

namespace zevro {
namespace {

constexpr mode_t kPrivate = 0600;
constexpr size_t kBuffer = 64 * 1024;

// The file's bytes come first and buffer_ follows them, so Size() is the sum of both.
class PosixScratchFile final : public ScratchFile {
 public:
  explicit PosixScratchFile(Descriptor fd) : fd_(std::move(fd)) {}

  bool Append(std::string_view bytes) override {
    if (failed_) return false;
    // Older bytes go out first to keep the order: with 60000 held, 10000 more would pass 65536, so
    // the 60000 are written and the 10000 buffered.
    if (buffer_.size() + bytes.size() > kBuffer && !Flush()) return false;
    // The buffer is empty here, so a large piece can go straight to the file.
    if (bytes.size() >= kBuffer) {
      failed_ = !WriteAll(fd_.get(), bytes);
      written_ += failed_ ? 0 : bytes.size();
    } else {
      buffer_.append(bytes);
    }
    return !failed_;
  }

  uint64_t Size() const override { return written_ + buffer_.size(); }

  int64_t ReadAt(uint64_t offset, void* buf, size_t n) override {
    if (!Flush()) return -1;
    // Also keeps the unsigned subtraction below from wrapping.
    if (offset >= written_) return 0;
    n = static_cast<size_t>(std::min<uint64_t>(n, written_ - offset));
    size_t total = 0;
    char* out = static_cast<char*>(buf);
    while (total < n) {
      const ssize_t got =
          ::pread(fd_.get(), out + total, n - total, static_cast<off_t>(offset + total));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      if (got == 0) break;
      total += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(total);
  }

  bool Clear() override {
    buffer_.clear();
    // Truncating does not move the file position; without the seek the next write would leave a
    // gap of zeros before it.
    failed_ = ::ftruncate(fd_.get(), 0) != 0 || ::lseek(fd_.get(), 0, SEEK_SET) != 0;
    written_ = 0;
    return !failed_;
  }

 private:
  bool Flush() {
    if (failed_) return false;
    if (buffer_.empty()) return true;
    failed_ = !WriteAll(fd_.get(), buffer_);
    if (!failed_) written_ += buffer_.size();
    buffer_.clear();
    return !failed_;
  }

  Descriptor fd_;
  std::string buffer_;
  uint64_t written_ = 0;  // bytes that reached the file
  bool failed_ = false;
};

Descriptor TemporaryDirectory() {
  Descriptor where;
  const char* tmpdir = ::getenv("TMPDIR");
  // A relative TMPDIR is passed over, and one that cannot be opened also falls back to /tmp.
  if (tmpdir != nullptr && tmpdir[0] == '/') {
    where = Descriptor(::open(tmpdir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  if (!where.valid()) where = Descriptor(::open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return where;
}

}  // namespace

std::unique_ptr<ScratchFile> OpenScratchFile(int directory) {
  // The caller's descriptor is duplicated, so closing `where` leaves theirs open.
  const Descriptor where = directory >= 0 ? Duplicate(directory) : TemporaryDirectory();
  if (!where.valid()) return nullptr;
  Descriptor fd(::openat(where.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kPrivate));
  // EISDIR is what a kernel that does not know O_TMPFILE answers; other errors, such as a full
  // disk, are not retried with a name.
  if (!fd.valid() && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // No nameless files here: a name of the run's, guarded, removed at once.
    const std::string name = NewTemporaryName();
    TemporaryGuard guard(where.get(), name);
    fd = Descriptor(::openat(where.get(), name.c_str(),
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivate));
    if (fd.valid()) ::unlinkat(where.get(), name.c_str(), 0);
  }
  if (!fd.valid()) return nullptr;
  return std::make_unique<PosixScratchFile>(std::move(fd));
}

std::unique_ptr<ScratchFile> OpenScratchFile(const std::string& directory) {
  if (directory.empty()) return OpenScratchFile(-1);
  if (directory.find('\0') != std::string::npos) return nullptr;
  const Descriptor where(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!where.valid()) return nullptr;
  return OpenScratchFile(where.get());
}

}  // namespace zevro
