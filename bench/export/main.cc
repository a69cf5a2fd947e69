// export_bench: measures `zevexport list` on a cache index of 100 000
// records written by the real database library against a plain read of
// the same file, and its peak resident memory for a small and a large index.
//   export_bench [--records N] [--rounds R] [--keep] [--dir PARENT]
// Every measurement is taken once per round, the rounds one after another,
// so that a change in the machine's load reaches all of them alike; each
// figure is the median over the rounds, and each share the median of the
// rounds' shares (a run against the plain read of its own round).
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/export/export_bench.h"
#include "bench/scan/scan_bench.h"

namespace {

constexpr uint64_t kDefaultRecords = 100000;
constexpr uint64_t kSmallRecords = 10000;
constexpr int kDefaultRounds = 9;
constexpr int kMemoryRepeats = 3;
constexpr size_t kPlainReadBlock = 1 << 20;
constexpr size_t kPageSize = 4096;
// Targets: the listing at least this share of the plain read, and the peak
// memory of the large index within this much of the small one's.
constexpr double kTargetReadShare = 0.25;
constexpr int64_t kTargetMemoryKiB = 2048;

double MBps(uint64_t bytes, double seconds) { return static_cast<double>(bytes) / seconds / 1e6; }

const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

int Fail(const char* what) {
  std::fprintf(stderr, "export_bench: %s failed\n", what);
  return 1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One measurement of every round: a timed run (seconds, or nothing when it
// failed), whether it is held against the target, and its seconds so far.
struct Measurement {
  Measurement(const char* name_, std::function<std::optional<double>()> run_,
              bool has_target_ = false)
      : name(name_), run(std::move(run_)), has_target(has_target_) {}
  const char* name;
  std::function<std::optional<double>()> run;
  bool has_target;
  std::vector<double> seconds;
  std::vector<double> shares;  // of the round's plain read (1 MiB blocks)
};

// The highest memory peak of a few runs of zevexport.
std::optional<int64_t> PeakMemory(const std::vector<std::string>& args) {
  std::optional<int64_t> peak;
  for (int i = 0; i < kMemoryRepeats; ++i) {
    const auto run = zevro::bench::RunExporter(args);
    if (!run || run->status != 0) return std::nullopt;
    peak = std::max(peak.value_or(0), run->max_rss_kib);
  }
  return peak;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t records = kDefaultRecords;
  int rounds = kDefaultRounds;
  bool keep = false;
  std::error_code error;
  std::string parent = std::filesystem::temp_directory_path(error).string();
  auto number = [](std::string_view value, auto* out) {
    auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), *out);
    return ec == std::errc() && ptr == value.data() + value.size();
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--records" && i + 1 < argc) {
      if (!number(argv[++i], &records) || records < kSmallRecords) {
        return Fail("--records (at least 10000)");
      }
    } else if (arg == "--rounds" && i + 1 < argc) {
      if (!number(argv[++i], &rounds) || rounds < 1) return Fail("--rounds (at least 1)");
    } else if (arg == "--keep") {
      keep = true;
    } else if (arg == "--dir" && i + 1 < argc) {
      parent = argv[++i];
    } else {
      std::fputs("usage: export_bench [--records N] [--rounds R] [--keep] [--dir PARENT]\n",
                 stderr);
      return 2;
    }
  }
  std::string work = parent + "/zevexport-bench.XXXXXX";
  if (::mkdtemp(work.data()) == nullptr) return Fail("mkdtemp");
  const std::string large = work + "/large";
  const std::string small = work + "/small";
  const auto large_bytes = zevro::bench::MakeRealCache(large, records);
  const auto small_bytes = zevro::bench::MakeRealCache(small, kSmallRecords);
  if (!large_bytes || !small_bytes) return Fail("writing the caches");
  const std::string index = large + "/fat.db";
  std::printf("fat.db: %llu records, %llu bytes (written by the DB 1.85 library); %d rounds\n",
              static_cast<unsigned long long>(records),
              static_cast<unsigned long long>(*large_bytes), rounds);

  auto exporter = [&large](std::vector<std::string> extra) {
    return [&large, extra]() -> std::optional<double> {
      std::vector<std::string> args = {"list", large};
      args.insert(args.end(), extra.begin(), extra.end());
      const auto run = zevro::bench::RunExporter(args);
      if (!run || run->status != 0) return std::nullopt;
      return run->seconds;
    };
  };
  std::vector<Measurement> measurements = {
      {"plain read (1 MiB blocks)",
       [&index] { return zevro::bench::TimePlainRead(index, kPlainReadBlock); }},
      {"plain read (4 KiB pages)",
       [&index] { return zevro::bench::TimePlainRead(index, kPageSize); }},
      {"reading and decoding alone",
       [&large]() -> std::optional<double> {
         const auto run = zevro::bench::TimeReadingAlone(large);
         if (!run) return std::nullopt;
         return run->seconds;
       }},
      {"zevexport list (csv)", exporter({}), true},
      {"zevexport list --format tsv", exporter({"--format", "tsv"}), true},
      {"zevexport list --format json", exporter({"--format", "json"}), true},
      {"zevexport list --stale", exporter({"--stale"}), true},
  };

  // A first read brings the file into the page cache for every run.
  if (!zevro::bench::TimePlainRead(index, kPlainReadBlock)) return Fail("the plain read");
  for (int round = 0; round < rounds; ++round) {
    for (Measurement& m : measurements) {
      const std::optional<double> seconds = m.run();
      if (!seconds) return Fail(m.name);
      m.seconds.push_back(*seconds);
      m.shares.push_back(measurements.front().seconds.back() / *seconds);
    }
  }

  bool all_met = true;
  for (const Measurement& m : measurements) {
    const double rate = MBps(*large_bytes, Median(m.seconds));
    const double share = Median(m.shares);
    if (&m == &measurements.front()) {
      std::printf("%-34s %9.1f MB/s\n", m.name, rate);
      continue;
    }
    std::printf("%-34s %9.1f MB/s  %5.3f of the plain read (%5.3f to %5.3f)", m.name, rate, share,
                *std::min_element(m.shares.begin(), m.shares.end()),
                *std::max_element(m.shares.begin(), m.shares.end()));
    if (m.has_target) {
      const bool met = share >= kTargetReadShare;
      all_met = all_met && met;
      std::printf("  target %.2f: %s", kTargetReadShare, Verdict(met));
    }
    std::printf("\n");
  }

  // Memory: pages are read into buffers of a fixed size, so the peak
  // follows those and the output buffer, not the file.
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
      Verdict(memory_met));

  if (keep) {
    std::printf("kept: %s\n", work.c_str());
  } else {
    std::filesystem::remove_all(work, error);
  }
  return all_met && memory_met ? 0 : 3;
}
