// The pieces of the scanner benchmark: caches (synthetic ones and a used
// one written through the real database library), program directories
// whose zevro.ini names a cache, and one timed measurement each for the
// scanner program as a child process and for `strings | grep` (the plain
// read and child runs are bench/harness's).
#ifndef ZEVRO_BENCH_SCAN_SCAN_BENCH_H_
#define ZEVRO_BENCH_SCAN_SCAN_BENCH_H_

#include <cstdint>
#include <optional>
#include <string>

#include "bench/harness/child_run.h"
#include "scanner/sift.h"

namespace zevro::bench {

// A cache directory and its cache index.
struct BenchCache {
  std::string cache_directory;
  std::string index_path;  // cache_directory + "/fat.db"
  uint64_t bytes = 0;
};

// Writes a synthetic cache of `bytes` with `files` cached files in
// `directory`. Prints what went wrong and gives nothing on failure.
std::optional<BenchCache> MakeSyntheticCache(const std::string& directory, uint64_t bytes,
                                             uint64_t files);

// Writes a used cache of `records` records and their cached files through
// the real database library (zevdbcache) in `directory`; nothing (with a
// line saying why) when that cannot be done.
std::optional<BenchCache> MakeRealLibraryCache(const std::string& directory, uint64_t records);

// A program directory with a copy of a scanner and a zevro.ini naming a
// cache.
struct BenchProgram {
  std::string program_directory;
  std::string module_path;  // program_directory + "/zevscan"
};

// Makes `directory` with a copy of the scanner at `scanner_path` (the
// scanner finds its files beside its own resolved path) and a zevro.ini
// whose "Cache directory" names `cache`, with "Extract Title" on when
// `titles`. Prints what went wrong and gives nothing on failure.
std::optional<BenchProgram> MakeProgramDirectory(const std::string& directory,
                                                 const std::string& scanner_path,
                                                 const BenchCache& cache, bool titles);

void RemoveDirectory(const std::string& directory);

// Seconds of `strings -a -t d FILE | grep -c http`, and its count.
struct StringsResult {
  double seconds = 0;
  uint64_t count = 0;
};
std::optional<StringsResult> TimeStringsGrep(const std::string& path);

// Seconds of the least a run can do with the same files: read the cache
// index in 1 MiB reads, list the cache directory, and write `report` and
// `index_file` (held in memory) to `directory`/result.htm and zevro.dat in
// 64 KiB writes, each over the file of the time before.
std::optional<double> TimeLeastWork(const BenchCache& cache, const std::string& report,
                                    const std::string& index_file, const std::string& directory);
// Its parts alone: the listing of the cache directory; the writing of the
// two files (over the files of the time before, as the least work and the
// scanner write them).
std::optional<double> TimeListing(const BenchCache& cache);
std::optional<double> TimeWriting(const std::string& report, const std::string& index_file,
                                  const std::string& directory);

// Seconds of the whole scanner run in this process, with `program`'s
// program directory and files, its searches made with `sift`; nothing
// unless it ends with status 0.
std::optional<double> TimeRunInProcess(const BenchProgram& program, Sift sift);

// The copied scanner run as a child process in its program directory, as
// the front end starts it; over the report and index file of the run
// before, as a user's next scan is.
std::optional<ChildResult> RunScannerChild(const BenchProgram& program);

}  // namespace zevro::bench

#endif  // ZEVRO_BENCH_SCAN_SCAN_BENCH_H_
