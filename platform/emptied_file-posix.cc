#include "platform/emptied_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace zevro {

int WritableAfterEmptying(int emptied) {
  // /proc/self/fd/N opens the file the descriptor holds, whatever its path
  // names now; the check of device and inode guards against a /proc that
  // is not the kernel's.
  const std::string self = "/proc/self/fd/" + std::to_string(emptied);
  const int fd = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return emptied;
  struct stat opened, held;
  if (::fstat(fd, &opened) != 0 || ::fstat(emptied, &held) != 0 || opened.st_dev != held.st_dev ||
      opened.st_ino != held.st_ino) {
    ::close(fd);
    return emptied;
  }
  ::close(emptied);
  return fd;
}

}  // namespace zevro
