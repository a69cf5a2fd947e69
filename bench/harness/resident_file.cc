/*
 * Reads a file through to bring its pages into memory, then maps and locks them until destruction;
 * when the open, the mapping or the lock fails, the object still stands, unlocked, and Refresh
 * reads instead.
 */
#include "bench/harness/resident_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace zevro::bench {
namespace {

constexpr size_t kReadSize = 1 << 20;

void ReadWhole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::vector<char> block(kReadSize);
  while (::read(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

}  // namespace

ResidentFile::ResidentFile(const std::string& path) : path_(path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  // mmap rejects a length of zero, so an empty file stays unmapped and unlocked.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    size_ = static_cast<size_t>(st.st_size);
    ReadWhole(path);
    void* map = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
    if (map != MAP_FAILED) {
      map_ = map;
      locked_ = ::mlock(map_, size_) == 0;
    }
  }
  ::close(fd);
}

ResidentFile::~ResidentFile() {
  // Unmapping also drops the lock, so no munlock is needed.
  if (map_ != nullptr) ::munmap(map_, size_);
}

void ResidentFile::Refresh() const {
  if (!locked_) ReadWhole(path_);
}

}  // namespace zevro::bench
