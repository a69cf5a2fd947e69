// export_bench: measures `zevexport list` on a cache index of 100 000
// records written by the real database library against a plain read of
// the same file, and its peak resident memory for a small and a large index.
// Every throughput is the median of runs taken in turn, one of each kind per
// round.
// With --against, another zevexport (a build without some change, say) is
// compared with this build's: each round runs both on each kind, in an order
// that changes places every round (a run gains from coming second), and the
// figure is the median of the rounds' ratios of the two times.
//   export_bench [--records N] [--runs R] [--against ZEVEXPORT] [--keep] [--dir PARENT]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bench/export/export_bench.h"
#include "bench/harness/bench_options.h"
#include "bench/harness/figures.h"
#include "bench/harness/plain_read.h"
#include "bench/harness/rounds.h"

namespace {

constexpr uint64_t kDefaultRecords = 100000;
constexpr uint64_t kSmallRecords = 10000;
constexpr size_t kPlainReadBlock = 1 << 20;
constexpr size_t kPageSize = 4096;
constexpr uint64_t kDefaultRuns = 9;
constexpr int kMemoryRuns = 3;
// Targets: the listing at least this share of the plain read, and the peak
// memory of the large index within this much of the small one's.
constexpr double kTargetReadShare = 0.25;
constexpr int64_t kTargetMemoryKiB = 2048;

int Fail(const char* what) {
  std::fprintf(stderr, "export_bench: %s failed\n", what);
  return 1;
}

// The highest memory peak of a few runs of zevexport.
std::optional<int64_t> PeakMemory(const std::vector<std::string>& args) {
  int64_t peak = 0;
  for (int i = 0; i < kMemoryRuns; ++i) {
    const auto run = zevro::bench::RunExporter(args);
    if (!run || run->status != 0) return std::nullopt;
    peak = std::max(peak, run->max_rss_kib);
  }
  return peak;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t records = kDefaultRecords;
  uint64_t runs = kDefaultRuns;
  zevro::bench::WorkOptions work_options;
  CLI::App app("zevexport list against a plain read of the same file", "export_bench");
  zevro::bench::AddCount(app, "--records", &records, "records of the large cache index",
                         kSmallRecords);
  zevro::bench::AddCount(app, "--runs", &runs, "rounds, each kind once per round");
  std::string against;
  app.add_option("--against", against, "another zevexport, run in the same rounds")
      ->check(CLI::ExistingFile);
  zevro::bench::AddWorkOptions(app, &work_options);
  if (const auto status = zevro::bench::ParseBenchOptions(app, argc, argv)) return *status;
  const bool keep = work_options.keep;
  std::error_code error;
  const auto made = zevro::bench::MakeWorkDirectory(work_options.parent, "zevexport-bench");
  if (!made) return Fail("mkdtemp");
  const std::string& work = *made;
  const std::string large = work + "/large";
  const std::string small = work + "/small";
  const auto large_bytes = zevro::bench::MakeRealCache(large, records);
  const auto small_bytes = zevro::bench::MakeRealCache(small, kSmallRecords);
  if (!large_bytes || !small_bytes) return Fail("writing the caches");
  const std::string index = large + "/fat.db";
  std::printf("fat.db: %llu records, %llu bytes (written by the DB 1.85 library)\n",
              static_cast<unsigned long long>(records),
              static_cast<unsigned long long>(*large_bytes));

  // A first read brings the file into the page cache for every run.
  if (!zevro::bench::TimePlainRead(index, kPlainReadBlock)) return Fail("the plain read");
  struct Variant {
    const char* name;
    std::vector<std::string> extra;
  };
  const Variant variants[] = {
      {"zevexport list (csv)", {}},
      {"zevexport list --format json", {"--format", "json"}},
      {"zevexport list --format tsv", {"--format", "tsv"}},
      {"zevexport list --stale", {"--stale"}},
  };
  std::vector<zevro::bench::Measurement> measurements = {
      [&] { return zevro::bench::TimePlainRead(index, kPlainReadBlock); },
      [&] { return zevro::bench::TimePlainRead(index, kPageSize); },
      [&]() -> std::optional<double> {
        const auto run = zevro::bench::TimeReadingAlone(large);
        if (!run) return std::nullopt;
        return run->seconds;
      },
  };
  auto listing = [&](const Variant& v, const std::string& program) {
    std::vector<std::string> args = {"list", large};
    args.insert(args.end(), v.extra.begin(), v.extra.end());
    return [args, program]() -> std::optional<double> {
      const auto run = zevro::bench::RunExporter(args, program);
      if (!run || run->status != 0) return std::nullopt;
      return run->seconds;
    };
  };
  for (const Variant& v : variants) measurements.push_back(listing(v, ZEVEXPORT_PATH));
  const auto medians = zevro::bench::MediansOfRounds(runs, measurements);
  if (!medians) return Fail("a measurement");
  std::printf("median of %llu rounds, each kind once per round\n",
              static_cast<unsigned long long>(runs));
  const double plain_rate = zevro::bench::MBps(*large_bytes, (*medians)[0]);
  std::printf("%-34s %9.1f MB/s\n", "plain read (1 MiB blocks)", plain_rate);
  const double pages_rate = zevro::bench::MBps(*large_bytes, (*medians)[1]);
  std::printf("%-34s %9.1f MB/s  %5.3f of the plain read\n", "plain read (4 KiB pages)", pages_rate,
              pages_rate / plain_rate);
  const double reading_rate = zevro::bench::MBps(*large_bytes, (*medians)[2]);
  std::printf("%-34s %9.1f MB/s  %5.3f of the plain read\n", "reading and decoding alone",
              reading_rate, reading_rate / plain_rate);
  bool all_met = true;
  for (size_t i = 0; i < std::size(variants); ++i) {
    const double rate = zevro::bench::MBps(*large_bytes, (*medians)[3 + i]);
    const double share = rate / plain_rate;
    const bool met = share >= kTargetReadShare;
    all_met = all_met && met;
    std::printf("%-34s %9.1f MB/s  %5.3f of the plain read (target %.2f: %s)\n", variants[i].name,
                rate, share, kTargetReadShare, zevro::bench::Verdict(met));
  }
  if (!against.empty()) {
    std::printf("time of %s / time of this build, median of %llu rounds:\n", against.c_str(),
                static_cast<unsigned long long>(runs));
    for (const Variant& v : variants) {
      const zevro::bench::Measurement pair[] = {listing(v, ZEVEXPORT_PATH), listing(v, against)};
      std::vector<double> ratios;
      for (uint64_t round = 0; round < runs; ++round) {
        double seconds[2];
        for (size_t turn = 0; turn < 2; ++turn) {
          const size_t which = (turn + round) % 2;
          const auto run = pair[which]();
          if (!run) return Fail("a comparison");
          seconds[which] = *run;
        }
        ratios.push_back(seconds[1] / seconds[0]);
      }
      std::printf("%-34s %6.3f\n", v.name, zevro::bench::Median(ratios));
    }
  }

  // Memory: pages are read one at a time, so the peak follows the page and
  // the output buffer, not the file.
  const auto small_peak = PeakMemory({"list", small});
  const auto large_peak = PeakMemory({"list", large});
  if (!small_peak || !large_peak) return Fail("the memory runs");
  const int64_t growth = *large_peak - *small_peak;
  const bool memory_met = growth <= kTargetMemoryKiB;
  std::printf(
      "peak memory of zevexport list: %lld KiB for %llu bytes, %lld KiB for %llu bytes "
      "(growth %lld KiB, target at most %lld: %s)\n",
      static_cast<long long>(*small_peak), static_cast<unsigned long long>(*small_bytes),
      static_cast<long long>(*large_peak), static_cast<unsigned long long>(*large_bytes),
      static_cast<long long>(growth), static_cast<long long>(kTargetMemoryKiB),
      zevro::bench::Verdict(memory_met));

  if (keep) {
    std::printf("kept: %s\n", work.c_str());
  } else {
    std::filesystem::remove_all(work, error);
  }
  return all_met && memory_met ? 0 : 3;
}
