// scan_bench: measures the scanner against a plain read of the same cache
// index and against `strings -a -t d FILE | grep -c http`, and the peak
// resident memory of the scanner program for a small and a large index.
//   scan_bench [--mib N] [--no-memory] [--keep] [--dir PARENT]
#include <stdlib.h>

#include <algorithm>
#include <charconv>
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
constexpr int kRepeats = 3;
// Targets: the scan at least this share of the plain read, this many times
// strings | grep, and the two memory peaks this close.
constexpr double kTargetReadShare = 0.25;
constexpr double kTargetStringsFactor = 10.0;
constexpr int64_t kTargetMemoryKiB = 2048;

double GBps(uint64_t bytes, double seconds) { return static_cast<double>(bytes) / seconds / 1e9; }

const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

// The best of a few runs: the figure least disturbed by the rest of the
// machine.
template <typename F>
std::optional<double> Best(F run) {
  std::optional<double> best;
  for (int i = 0; i < kRepeats; ++i) {
    const std::optional<double> seconds = run();
    if (!seconds) return std::nullopt;
    best = best ? std::min(*best, *seconds) : *seconds;
  }
  return best;
}

int Fail(const char* what) {
  std::fprintf(stderr, "scan_bench: %s failed\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t mib = kDefaultMiB;
  bool memory = true;
  bool keep = false;
  std::error_code error;
  std::string parent = std::filesystem::temp_directory_path(error).string();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--mib" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), mib);
      if (ec != std::errc() || ptr != value.data() + value.size() || mib == 0) return Fail("--mib");
    } else if (arg == "--no-memory") {
      memory = false;
    } else if (arg == "--keep") {
      keep = true;
    } else if (arg == "--dir" && i + 1 < argc) {
      parent = argv[++i];
    } else {
      std::fputs("usage: scan_bench [--mib N] [--no-memory] [--keep] [--dir PARENT]\n", stderr);
      return 2;
    }
  }
  std::string work = parent + "/zevbench.XXXXXX";
  if (mkdtemp(work.data()) == nullptr) return Fail("mkdtemp");
  std::printf("work directory %s\n", work.c_str());

  const auto cache =
      zevro::bench::MakeBenchCache(work, "main", mib * kMiB, kCachedFiles, ZEVSCAN_PATH);
  if (!cache) return Fail("writing the cache");
  std::printf("cache index %llu bytes (%llu MiB), %llu records, %llu cached files\n\n",
              static_cast<unsigned long long>(cache->bytes), static_cast<unsigned long long>(mib),
              static_cast<unsigned long long>(cache->records),
              static_cast<unsigned long long>(kCachedFiles));

  const auto read =
      Best([&] { return zevro::bench::TimePlainRead(cache->index_path, kPlainReadBlock); });
  // For comparison: the same read in blocks of the scanner's size.
  const auto block_read =
      Best([&] { return zevro::bench::TimePlainRead(cache->index_path, zevro::BlockSize); });
  if (!read || !block_read) return Fail("plain read");
  const auto scan = Best([&] { return zevro::bench::TimeScanInProcess(*cache); });
  if (!scan) return Fail("scan");
  std::optional<zevro::bench::StringsResult> strings;
  std::optional<zevro::bench::ChildResult> child;
  for (int i = 0; i < kRepeats; ++i) {
    const auto strings_run = zevro::bench::TimeStringsGrep(cache->index_path);
    if (!strings_run) return Fail("strings | grep");
    if (!strings || strings_run->seconds < strings->seconds) strings = strings_run;
    const auto child_run = zevro::bench::RunScannerChild(*cache);
    if (!child_run || child_run->status != 0) return Fail("zevscan child");
    if (!child || child_run->seconds < child->seconds) child = child_run;
  }

  const double read_rate = GBps(cache->bytes, *read);
  const double scan_rate = GBps(cache->bytes, *scan);
  const double strings_rate = GBps(cache->bytes, strings->seconds);
  const double child_rate = GBps(cache->bytes, child->seconds);
  std::printf("%-44s %8.3f s %8.3f GB/s\n", "plain read() in 1 MiB blocks (best of 3)", *read,
              read_rate);
  std::printf("%-44s %8.3f s %8.3f GB/s\n", "plain read() in 43100-byte blocks", *block_read,
              GBps(cache->bytes, *block_read));
  std::printf("%-44s %8.3f s %8.3f GB/s\n", "scan, RunScanner in process (best of 3)", *scan,
              scan_rate);
  std::printf("%-44s %8.3f s %8.3f GB/s\n", "zevscan as a child process (best of 3)",
              child->seconds, child_rate);
  std::printf("%-44s %8.3f s %8.3f GB/s  (%llu lines; %llu records in the index)\n",
              "strings -a -t d | grep -c http (best of 3)", strings->seconds, strings_rate,
              static_cast<unsigned long long>(strings->count),
              static_cast<unsigned long long>(cache->records));
  // Where the run's time goes.
  const auto scan_only = Best([&] { return zevro::bench::TimeScanOnly(*cache); });
  if (!scan_only) return Fail("scan breakdown");
  std::printf("\nbreakdown of the in-process run (best of 3):\n");
  std::printf("  %-42s %8.3f s %8.3f GB/s\n", "ScanCacheIndex alone, nothing written", *scan_only,
              GBps(cache->bytes, *scan_only));
  std::printf("  %-42s %8.3f s  (%.2f us per URL)\n", "the rest: file checks, index file, report",
              *scan - *scan_only, 1e6 * (*scan - *scan_only) / static_cast<double>(cache->records));

  const double read_share = scan_rate / read_rate;
  const double strings_factor = scan_rate / strings_rate;
  std::printf("\nscan / plain read     %6.1f%%   target >= %.0f%%: %s\n", 100 * read_share,
              100 * kTargetReadShare, Verdict(read_share >= kTargetReadShare));
  std::printf("scan / strings|grep   %6.1fx   target >= %.0fx: %s\n", strings_factor,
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
