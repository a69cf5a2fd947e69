// A file held in the page cache for the length of a benchmark. How a file's
// pages sit in the cache changes how fast it reads: here the pages that a
// program wrote in large writes read at up to 21 GB/s, the same file read
// back from disk by readahead at 9 to 13 GB/s, depending on how large the
// pieces of memory were that the kernel found free. Other work on the machine
// evicts pages of a file that is not locked, and reading them back changes
// that state between two measurements; so a measured file is read once (to
// bring back what was evicted) and locked as it is.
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
