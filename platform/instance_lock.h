// The previous-instance test: a non-blocking exclusive lock on the running
// executable, held for the life of the object. It needs no writable
// directory and is released by the system when the process ends.
#ifndef ZEVRO_PLATFORM_INSTANCE_LOCK_H_
#define ZEVRO_PLATFORM_INSTANCE_LOCK_H_

namespace zevro {

class InstanceLock {
 public:
  InstanceLock();
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when another process holds the lock, that is, another instance of
  // this executable runs.
  bool previous_instance() const { return previous_instance_; }

 private:
  int fd_ = -1;
  bool previous_instance_ = false;
};

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_INSTANCE_LOCK_H_
