// A file held in the page cache for the length of a benchmark. How a file's
// pages sit in the cache changes how fast it reads: here the same 256 MiB
// read at 6 to 21 GB/s from run to run, as the program that wrote it, or
// the kernel reading it back, found larger or smaller pieces of free memory
// for its pages. Other work on the machine evicts pages of a file that is
// not locked, and reading them back changes that state between two
// measurements; so a measured file is read once (to bring back what was
// evicted) and locked as it is. The plain read of the same run tells which
// state it is in.
#ifndef ZEVRO_BENCH_HARNESS_RESIDENT_FILE_H_
#define ZEVRO_BENCH_HARNESS_RESIDENT_FILE_H_

#include <cstddef>
#include <string>

namespace zevro::bench {

class ResidentFile {
 public:
  // Reads `path` once and locks its pages in the page cache.
  // locked() tells whether the lock held (it needs the right to lock as
  // much memory); without it, Refresh reads the file again.
  explicit ResidentFile(const std::string& path);
  ~ResidentFile();
  ResidentFile(const ResidentFile&) = delete;
  ResidentFile& operator=(const ResidentFile&) = delete;

  bool locked() const { return locked_; }
  // Without the lock: reads the file once more, so that pages evicted since
  // are back (untimed, before a round).
  void Refresh() const;

 private:
  std::string path_;
  void* map_ = nullptr;
  size_t size_ = 0;
  bool locked_ = false;
};

}  // namespace zevro::bench

#endif  // ZEVRO_BENCH_HARNESS_RESIDENT_FILE_H_
