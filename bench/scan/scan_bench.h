// The pieces of the scanner benchmark: a work directory with a synthetic
// cache and a program directory, and one timed measurement each for the
// scan in this process, `strings | grep` and the scanner program as a child
// process (the plain read and child runs are bench/harness's).
#ifndef ZEVRO_BENCH_SCAN_SCAN_BENCH_H_
#define ZEVRO_BENCH_SCAN_SCAN_BENCH_H_

#include <cstdint>
#include <optional>
#include <string>

#include "bench/harness/child_run.h"

namespace zevro::bench {

// A cache directory and a program directory whose zevro.ini names it.
struct BenchCache {
  std::string cache_directory;
  std::string index_path;  // cache_directory + "/fat.db"
  std::string program_directory;
  std::string module_path;  // program_directory + "/zevscan"
  uint64_t bytes = 0;
  uint64_t records = 0;
};

// Writes a synthetic cache of `bytes` with `files` cached files below
// `parent`/`name`, and a program directory beside it with a copy of the
// scanner at `scanner_path` (the scanner finds its files beside its own
// resolved path) and a zevro.ini whose "Cache directory" names the cache.
// Prints what went wrong and gives nothing on failure.
std::optional<BenchCache> MakeBenchCache(const std::string& parent, const std::string& name,
                                         uint64_t bytes, uint64_t files,
                                         const std::string& scanner_path);

// Removes the cache's two directories.
void RemoveBenchCache(const BenchCache& cache);

// Seconds of one whole scanner run in this process (settings, scan, index
// file, report, cached-file checks); nothing unless it ends with status 0.
std::optional<double> TimeScanInProcess(const BenchCache& cache);

// Seconds of ScanCacheIndex alone over the cache index, for the breakdown
// of the whole run: the listener drops every line and entry and takes every
// cached file as present.
std::optional<double> TimeScanOnly(const BenchCache& cache);

// Seconds of `strings -a -t d FILE | grep -c http`, and its count.
struct StringsResult {
  double seconds = 0;
  uint64_t count = 0;
};
std::optional<StringsResult> TimeStringsGrep(const std::string& path);

// The copied scanner run as a child process in its program directory.
std::optional<ChildResult> RunScannerChild(const BenchCache& cache);

}  // namespace zevro::bench

#endif  // ZEVRO_BENCH_SCAN_SCAN_BENCH_H_
