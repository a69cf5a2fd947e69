// scan_bench: the whole scanner run against a plain read of the same cache
// index and against `strings -a -t d FILE | grep -c http`, and the peak
// resident memory of the scanner program for a small and a large index.
// Every figure is the median of runs taken in turn, one of each kind per
// round, so that a busy spell of the machine falls on all of them alike.
//   scan_bench [--mib N] [--runs R] [--no-memory] [--keep] [--dir PARENT]
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/scan/scan_bench.h"
#include "scanner/scan.h"

namespace {

constexpr uint64_t kMiB = 1ULL << 20;
constexpr size_t kPlainReadBlock = 1 << 20;
constexpr uint64_t kDefaultMiB = 256;
constexpr uint64_t kCachedFiles = 10000;
constexpr uint64_t kSmallMemoryMiB = 16;
constexpr uint64_t kLargeMemoryMiB = 1024;
constexpr int kDefaultRuns = 7;
// Targets: the whole run at most this many times the plain read, at least
// this many times faster than strings | grep, and the two memory peaks this
// close.
constexpr double kTargetReadFactor = 6.0;
constexpr double kTargetStringsFactor = 10.0;
constexpr int64_t kTargetMemoryKiB = 2048;

double GBps(uint64_t bytes, double seconds) { return static_cast<double>(bytes) / seconds / 1e9; }

const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

int Fail(const char* what) {
  std::fprintf(stderr, "scan_bench: %s failed\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t mib = kDefaultMiB;
  uint64_t runs = kDefaultRuns;
  bool memory = true;
  bool keep = false;
  std::error_code error;
  std::string parent = std::filesystem::temp_directory_path(error).string();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--mib" && i + 1 < argc) {
      if (!zevro::bench::ParseCount(argv[++i], &mib)) return Fail("--mib");
    } else if (arg == "--runs" && i + 1 < argc) {
      if (!zevro::bench::ParseCount(argv[++i], &runs)) return Fail("--runs");
    } else if (arg == "--no-memory") {
      memory = false;
    } else if (arg == "--keep") {
      keep = true;
    } else if (arg == "--dir" && i + 1 < argc) {
      parent = argv[++i];
    } else {
      std::fputs("usage: scan_bench [--mib N] [--runs R] [--no-memory] [--keep] [--dir PARENT]\n",
                 stderr);
      return 2;
    }
  }
  std::string work = parent + "/zevbench.XXXXXX";
  if (mkdtemp(work.data()) == nullptr) return Fail("mkdtemp");
  std::printf("work directory %s\n", work.c_str());

  const auto cache =
      zevro::bench::MakeBenchCache(work, "main", mib * kMiB, kCachedFiles, ZEVSCAN_PATH);
  if (!cache) return Fail("writing the cache");
  std::printf("cache index %llu bytes (%llu MiB), %llu records, %llu cached files\n",
              static_cast<unsigned long long>(cache->bytes), static_cast<unsigned long long>(mib),
              static_cast<unsigned long long>(cache->records),
              static_cast<unsigned long long>(kCachedFiles));
  std::printf("median of %llu rounds, each kind once per round\n\n",
              static_cast<unsigned long long>(runs));

  // One round: each measurement once, in this order.
  std::vector<double> read, block_read, scan, scan_only, child, fresh_child, strings;
  uint64_t strings_count = 0;
  const std::filesystem::path program_directory = cache->program_directory;
  for (uint64_t round = 0; round < runs; ++round) {
    const auto r = zevro::bench::TimePlainRead(cache->index_path, kPlainReadBlock);
    const auto b = zevro::bench::TimePlainRead(cache->index_path, zevro::BlockSize);
    if (!r || !b) return Fail("plain read");
    read.push_back(*r);
    block_read.push_back(*b);
    const auto s = zevro::bench::TimeScanInProcess(*cache);
    if (!s) return Fail("scan");
    scan.push_back(*s);
    const auto c = zevro::bench::RunScannerChild(*cache);
    if (!c || c->status != 0) return Fail("zevscan child");
    child.push_back(c->seconds);
    // The same into a program directory without the files of a run before,
    // which the scanner otherwise has to cut back first.
    std::filesystem::remove(program_directory / "result.htm", error);
    std::filesystem::remove(program_directory / "zevro.dat", error);
    const auto f = zevro::bench::RunScannerChild(*cache);
    if (!f || f->status != 0) return Fail("zevscan child");
    fresh_child.push_back(f->seconds);
    const auto g = zevro::bench::TimeStringsGrep(cache->index_path);
    if (!g) return Fail("strings | grep");
    strings.push_back(g->seconds);
    strings_count = g->count;
    const auto o = zevro::bench::TimeScanOnly(*cache);
    if (!o) return Fail("scan breakdown");
    scan_only.push_back(*o);
  }

  const double read_s = zevro::bench::Median(read);
  const double scan_s = zevro::bench::Median(scan);
  const double child_s = zevro::bench::Median(child);
  const double fresh_s = zevro::bench::Median(fresh_child);
  const double strings_s = zevro::bench::Median(strings);
  const double scan_only_s = zevro::bench::Median(scan_only);
  auto line = [&](const char* what, double seconds) {
    std::printf("%-52s %8.3f s %8.3f GB/s %6.1fx read\n", what, seconds,
                GBps(cache->bytes, seconds), seconds / read_s);
  };
  line("plain read() in 1 MiB blocks", read_s);
  line("plain read() in 43100-byte blocks", zevro::bench::Median(block_read));
  line("whole run: zevscan as a child, over its last files", child_s);
  line("whole run: zevscan as a child, no files before", fresh_s);
  line("whole run: RunScanner in process, over its last files", scan_s);
  line("ScanCacheIndex alone, nothing written", scan_only_s);
  line("strings -a -t d | grep -c http", strings_s);
  std::printf("  (strings | grep counts %llu lines; the index holds %llu records)\n",
              static_cast<unsigned long long>(strings_count),
              static_cast<unsigned long long>(cache->records));

  const double read_factor = child_s / read_s;
  const double strings_factor = strings_s / child_s;
  std::printf("\nwhole run / plain read       %6.1fx   target <= %.0fx: %s\n", read_factor,
              kTargetReadFactor, Verdict(read_factor <= kTargetReadFactor));
  std::printf("strings|grep / whole run     %6.1fx   target >= %.0fx: %s\n", strings_factor,
              kTargetStringsFactor, Verdict(strings_factor >= kTargetStringsFactor));
  if (!keep) zevro::bench::RemoveBenchCache(*cache);

  if (memory) {
    std::vector<int64_t> peaks;
    for (uint64_t size : {kSmallMemoryMiB, kLargeMemoryMiB}) {
      const auto sized = zevro::bench::MakeBenchCache(work, "mem" + std::to_string(size),
                                                      size * kMiB, kCachedFiles, ZEVSCAN_PATH);
      if (!sized) return Fail("writing a memory cache");
      const auto run = zevro::bench::RunScannerChild(*sized);
      if (!run || run->status != 0) return Fail("zevscan child");
      std::printf("\nzevscan peak resident memory, %5llu MiB index: %7lld KiB (%.3f s)",
                  static_cast<unsigned long long>(size), static_cast<long long>(run->max_rss_kib),
                  run->seconds);
      peaks.push_back(run->max_rss_kib);
      if (!keep) zevro::bench::RemoveBenchCache(*sized);
    }
    const int64_t difference = peaks[1] - peaks[0];
    std::printf("\ndifference %lld KiB   target within %lld KiB: %s\n",
                static_cast<long long>(difference), static_cast<long long>(kTargetMemoryKiB),
                Verdict(difference <= kTargetMemoryKiB && difference >= -kTargetMemoryKiB));
  }
  if (!keep) std::filesystem::remove_all(work, error);
  return 0;
}
