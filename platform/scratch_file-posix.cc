#include "platform/scratch_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace zevro {
namespace {

constexpr size_t kBufferBytes = 256 * 1024;

class PosixScratchFile final : public ScratchFile {
 public:
  explicit PosixScratchFile(int fd) : fd_(fd) { buffer_.reserve(kBufferBytes); }
  ~PosixScratchFile() override { ::close(fd_); }
  PosixScratchFile(const PosixScratchFile&) = delete;
  PosixScratchFile& operator=(const PosixScratchFile&) = delete;

  bool Append(std::string_view bytes) override {
    if (failed_) return false;
    size_ += bytes.size();
    if (buffer_.size() + bytes.size() > kBufferBytes && !Flush()) return false;
    if (bytes.size() >= kBufferBytes) return WriteAll(bytes);
    buffer_.append(bytes);
    return true;
  }

  uint64_t Size() const override { return size_; }

  int64_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
    if (!Flush()) return -1;
    for (;;) {
      const ssize_t got = ::pread(fd_, buffer, n, static_cast<off_t>(offset));
      if (got >= 0) return got;
      if (errno != EINTR) return -1;
    }
  }

 private:
  bool Flush() {
    if (failed_) return false;
    const bool ok = WriteAll(buffer_);
    buffer_.clear();
    return ok;
  }

  bool WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t put = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(written_));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        failed_ = true;
        return false;
      }
      written_ += static_cast<uint64_t>(put);
      bytes.remove_prefix(static_cast<size_t>(put));
    }
    return true;
  }

  int fd_;
  std::string buffer_;
  uint64_t size_ = 0;     // appended, buffered bytes included
  uint64_t written_ = 0;  // in the file
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<ScratchFile> OpenScratchFile(const std::string& directory) {
  if (directory.find('\0') != std::string::npos) return nullptr;
  const std::string dir = directory.empty() ? "." : directory;
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A file system without unnamed files: a name of our own, gone at once.
    std::string name = dir + "/.zevexport-scratch-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (::unlink(name.c_str()) != 0) {
      ::close(fd);
      return nullptr;
    }
  }
  return std::make_unique<PosixScratchFile>(fd);
}

}  // namespace zevro
