/*
 * Times reading a file from open to close, touching a byte of each block so that the work has a
 * used result.
 */
#include "bench/harness/plain_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/harness/rounds.h"

namespace zevro::bench {

std::optional<double> TimePlainRead(const std::string& path, size_t block_size) {
  // Allocated and zeroed before the clock starts, so a large block size adds no setup time.
  std::vector<char> block(block_size);
  const auto start = Now();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  uint64_t total = 0;
  unsigned char check = 0;
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0) {
      ::close(fd);
      return std::nullopt;
    }
    // A read may return less than a full block; only 0 means the end of the file.
    if (got == 0) break;
    total += static_cast<uint64_t>(got);
    check = static_cast<unsigned char>(check ^ block[static_cast<size_t>(got) - 1]);
  }
  ::close(fd);
  const double seconds = SecondsSince(start);
  // Keeps the reads from being dropped as unused.
  if (total == 0 && check == 1) std::fputc('\0', stderr);
  return seconds;
}

}  // namespace zevro::bench
