// scan_bench: the whole scanner run against a plain read of the same cache
// index and against `strings -a -t d FILE | grep -c http`, and the peak
// resident memory of the scanner program for a small and a large index.
// Every figure is the median of runs taken in turn, one of each kind per
// round, so that a busy spell of the machine falls on all of them alike.
//   scan_bench [--mib N] [--runs R] [--no-memory] [--keep] [--dir PARENT]
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/harness/bench_options.h"
#include "bench/harness/figures.h"
#include "bench/harness/plain_read.h"
#include "bench/harness/rounds.h"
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

int Fail(const char* what) {
  std::fprintf(stderr, "scan_bench: %s failed\n", what);
  return 1;
}

std::optional<double> Failed(const char* what) {
  std::fprintf(stderr, "scan_bench: %s failed\n", what);
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t mib = kDefaultMiB;
  uint64_t runs = kDefaultRuns;
  bool no_memory = false;
  zevro::bench::WorkOptions work_options;
  CLI::App app("The whole scanner run against a plain read and strings | grep", "scan_bench");
  zevro::bench::AddCount(app, "--mib", &mib, "size of the cache index in MiB");
  zevro::bench::AddCount(app, "--runs", &runs, "rounds, each kind once per round");
  app.add_flag("--no-memory", no_memory, "leave out the peak memory runs");
  zevro::bench::AddWorkOptions(app, &work_options);
  if (const auto status = zevro::bench::ParseBenchOptions(app, argc, argv)) return *status;
  const bool memory = !no_memory;
  const bool keep = work_options.keep;
  std::error_code error;
  const auto made = zevro::bench::MakeWorkDirectory(work_options.parent, "zevbench");
  if (!made) return Fail("mkdtemp");
  const std::string& work = *made;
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
  uint64_t strings_count = 0;
  const std::filesystem::path program_directory = cache->program_directory;
  auto child = [&](const char* what) -> std::optional<double> {
    const auto c = zevro::bench::RunScannerChild(*cache);
    if (!c || c->status != 0) return Failed(what);
    return c->seconds;
  };
  const auto medians = zevro::bench::MediansOfRounds(
      runs, {
                [&] { return zevro::bench::TimePlainRead(cache->index_path, kPlainReadBlock); },
                [&] { return zevro::bench::TimePlainRead(cache->index_path, zevro::BlockSize); },
                [&] { return zevro::bench::TimeScanInProcess(*cache); },
                [&] { return child("zevscan child"); },
                // The same into a program directory without the files of a
                // run before, which the scanner otherwise has to cut back
                // first.
                [&] {
                  std::filesystem::remove(program_directory / "result.htm", error);
                  std::filesystem::remove(program_directory / "zevro.dat", error);
                  return child("zevscan child, no files before");
                },
                [&]() -> std::optional<double> {
                  const auto g = zevro::bench::TimeStringsGrep(cache->index_path);
                  if (!g) return Failed("strings | grep");
                  strings_count = g->count;
                  return g->seconds;
                },
                [&] { return zevro::bench::TimeScanOnly(*cache); },
            });
  if (!medians) return Fail("a measurement");
  const double read_s = (*medians)[0];
  const double block_read_s = (*medians)[1];
  const double scan_s = (*medians)[2];
  const double child_s = (*medians)[3];
  const double fresh_s = (*medians)[4];
  const double strings_s = (*medians)[5];
  const double scan_only_s = (*medians)[6];
  auto line = [&](const char* what, double seconds) {
    std::printf("%-52s %8.3f s %8.3f GB/s %6.1fx read\n", what, seconds,
                zevro::bench::GBps(cache->bytes, seconds), seconds / read_s);
  };
  line("plain read() in 1 MiB blocks", read_s);
  line("plain read() in 43100-byte blocks", block_read_s);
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
              kTargetReadFactor, zevro::bench::Verdict(read_factor <= kTargetReadFactor));
  std::printf("strings|grep / whole run     %6.1fx   target >= %.0fx: %s\n", strings_factor,
              kTargetStringsFactor, zevro::bench::Verdict(strings_factor >= kTargetStringsFactor));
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
    std::printf(
        "\ndifference %lld KiB   target within %lld KiB: %s\n", static_cast<long long>(difference),
        static_cast<long long>(kTargetMemoryKiB),
        zevro::bench::Verdict(difference <= kTargetMemoryKiB && difference >= -kTargetMemoryKiB));
  }
  if (!keep) std::filesystem::remove_all(work, error);
  return 0;
}
