#include "platform/descriptor-posix.h"

#include <errno.h>
#include <fcntl.h>

#include <algorithm>

namespace zevro {
namespace {

// Largest piece handed to one write(2); the kernel may take less anyway.
constexpr size_t kWriteChunk = 1 << 20;

}  // namespace

bool WriteAll(int fd, std::string_view bytes, size_t* written) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, std::min(bytes.size() - done, kWriteChunk));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (written != nullptr) *written = done;
  return done == bytes.size();
}

Descriptor Duplicate(int fd) { return Descriptor(::fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

}  // namespace zevro
