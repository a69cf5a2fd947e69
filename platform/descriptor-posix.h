// A file descriptor owned by one object, and whole writes to one (for
// platform/*-posix.cc only).
#ifndef ZEVRO_PLATFORM_DESCRIPTOR_POSIX_H_
#define ZEVRO_PLATFORM_DESCRIPTOR_POSIX_H_

#include <unistd.h>

#include <cstddef>
#include <string_view>
#include <utility>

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
// false on an error or when the system takes nothing. `written`, when
// given, tells how many bytes reached the file.
bool WriteAll(int fd, std::string_view bytes, size_t* written = nullptr);

// A copy of `fd` of its own (close-on-exec), or an invalid one.
Descriptor Duplicate(int fd);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_DESCRIPTOR_POSIX_H_
