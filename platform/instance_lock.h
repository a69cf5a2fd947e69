// The previous-instance test: a non-blocking exclusive lock on the program
// directory, the directory that holds the running executable, held for the
// life of the object. Every user who can start the program from there
// locks the same directory, it needs no writable directory and no readable
// executable, and the system releases it when the process ends.
#ifndef ZEVRO_PLATFORM_INSTANCE_LOCK_H_
#define ZEVRO_PLATFORM_INSTANCE_LOCK_H_

#include <string>

namespace zevro {

class InstanceLock {
 public:
  // Locks the directory of `module_path`, the executable's whole path.
  explicit InstanceLock(const std::string& module_path);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when the lock could not be had: another process holds it (another
  // instance runs from the same directory), or it could not be taken at all
  // (an unknown path, a directory that may not be opened), in which case
  // the program must behave as a second instance too, since it cannot tell.
  bool previous_instance() const { return previous_instance_; }

 private:
  int fd_ = -1;
  bool previous_instance_ = true;
};

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_INSTANCE_LOCK_H_
