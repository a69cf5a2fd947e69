/*
 * Locks the executable's directory with flock and keeps the descriptor open to keep the lock;
 * previous_instance_ turns false only once the lock is held.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zevro {

InstanceLock::InstanceLock(const std::string& module_path) {
  const size_t slash = module_path.find_last_of('/');
  if (module_path.empty() || module_path[0] != '/' || slash == std::string::npos) return;
  const std::string directory = slash == 0 ? "/" : module_path.substr(0, slash);
  // Without O_CLOEXEC a program started from here would inherit the descriptor and could keep the
  // lock after this process ends.
  fd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  previous_instance_ = false;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace zevro
