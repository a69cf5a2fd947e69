#include "platform/scratch_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/pending_file-posix.h"
#include "platform/temporary_files.h"

namespace zevro {
namespace {

constexpr mode_t kPrivate = 0600;

class PosixScratchFile final : public ScratchFile {
 public:
  explicit PosixScratchFile(Descriptor fd) : fd_(std::move(fd)) {}

  int64_t ReadAt(uint64_t offset, void* buf, size_t n) override {
    if (offset >= size_) return 0;
    n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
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
  std::optional<uint64_t> SizeAtOpen() override { return size_; }

  bool Append(std::string_view bytes) override {
    if (failed_ || !WriteAll(fd_.get(), bytes)) failed_ = true;
    if (!failed_) size_ += bytes.size();
    return !failed_;
  }
  bool Clear() override {
    failed_ = ::ftruncate(fd_.get(), 0) != 0 || ::lseek(fd_.get(), 0, SEEK_SET) != 0;
    size_ = 0;
    return !failed_;
  }

 private:
  Descriptor fd_;
  uint64_t size_ = 0;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<ScratchFile> ScratchFile::Make(int directory) {
  Descriptor where;
  if (directory >= 0) {
    where = Duplicate(directory);
  } else {
    const char* tmpdir = ::getenv("TMPDIR");
    if (tmpdir != nullptr && tmpdir[0] == '/') {
      where = Descriptor(::open(tmpdir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!where.valid()) where = Descriptor(::open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  if (!where.valid()) return nullptr;
  Descriptor fd(::openat(where.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kPrivate));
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

}  // namespace zevro
