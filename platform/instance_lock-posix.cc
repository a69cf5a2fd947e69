#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/instance_lock.h"

namespace zevro {

InstanceLock::InstanceLock() {
  fd_ = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;  // no way to tell: behave as the only instance
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    previous_instance_ = errno == EWOULDBLOCK;
    ::close(fd_);
    fd_ = -1;
  }
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace zevro
