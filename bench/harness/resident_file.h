// A file held in the page cache as the kernel's readahead brings it in from
// disk, for the length of a benchmark. How a file's pages sit in the cache
// changes how fast it reads: pages written by a program in large writes,
// read back by readahead, or read back piece by piece after some were
// evicted read at up to three times different speeds here. So a measured
// file is first dropped from the cache and read once (the state of a file
// read since the machine started), then locked there, so that no other
// work on the machine evicts pages of it between two measurements.
#ifndef ZEVRO_BENCH_HARNESS_RESIDENT_FILE_H_
#define ZEVRO_BENCH_HARNESS_RESIDENT_FILE_H_

#include <cstddef>
#include <string>

namespace zevro::bench {

class ResidentFile {
 public:
  // Drops `path` from the page cache, reads it once and locks its pages.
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
