// export_bench: measures `zevexport list` on a cache index of 100 000
// records written by the real database library against a plain read of
// the same file, and its peak resident memory for a small and a large index.
//   export_bench [--records N] [--keep] [--dir PARENT]
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/export/export_bench.h"
#include "bench/scan/scan_bench.h"

namespace {

constexpr uint64_t kDefaultRecords = 100000;
constexpr uint64_t kSmallRecords = 10000;
constexpr size_t kPlainReadBlock = 1 << 20;
constexpr size_t kPageSize = 4096;
constexpr int kRepeats = 3;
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

// The fastest of a few runs of zevexport and the highest memory peak.
std::optional<zevro::bench::ChildResult> BestRun(const std::vector<std::string>& args) {
  std::optional<zevro::bench::ChildResult> best;
  for (int i = 0; i < kRepeats; ++i) {
    const auto run = zevro::bench::RunExporter(args);
    if (!run || run->status != 0) return std::nullopt;
    if (!best) {
      best = run;
    } else {
      best->seconds = std::min(best->seconds, run->seconds);
      best->max_rss_kib = std::max(best->max_rss_kib, run->max_rss_kib);
    }
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t records = kDefaultRecords;
  bool keep = false;
  std::error_code error;
  std::string parent = std::filesystem::temp_directory_path(error).string();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--records" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), records);
      if (ec != std::errc() || ptr != value.data() + value.size() || records < kSmallRecords) {
        return Fail("--records (at least 10000)");
      }
    } else if (arg == "--keep") {
      keep = true;
    } else if (arg == "--dir" && i + 1 < argc) {
      parent = argv[++i];
    } else {
      std::fputs("usage: export_bench [--records N] [--keep] [--dir PARENT]\n", stderr);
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
  std::printf("fat.db: %llu records, %llu bytes (written by the DB 1.85 library)\n",
              static_cast<unsigned long long>(records),
              static_cast<unsigned long long>(*large_bytes));

  // A first read brings the file into the page cache for every run.
  if (!zevro::bench::TimePlainRead(index, kPlainReadBlock)) return Fail("the plain read");
  std::optional<double> plain;
  for (int i = 0; i < kRepeats; ++i) {
    const auto seconds = zevro::bench::TimePlainRead(index, kPlainReadBlock);
    if (!seconds) return Fail("the plain read");
    plain = plain ? std::min(*plain, *seconds) : *seconds;
  }
  const double plain_rate = MBps(*large_bytes, *plain);
  std::printf("%-34s %9.1f MB/s\n", "plain read (1 MiB blocks)", plain_rate);
  std::optional<double> pages;
  for (int i = 0; i < kRepeats; ++i) {
    const auto seconds = zevro::bench::TimePlainRead(index, kPageSize);
    if (!seconds) return Fail("the plain read");
    pages = pages ? std::min(*pages, *seconds) : *seconds;
  }
  std::printf("%-34s %9.1f MB/s  %5.3f of the plain read\n", "plain read (4 KiB pages)",
              MBps(*large_bytes, *pages), MBps(*large_bytes, *pages) / plain_rate);
  std::optional<double> reading;
  for (int i = 0; i < kRepeats; ++i) {
    const auto run = zevro::bench::TimeReadingAlone(large);
    if (!run) return Fail("the reading alone");
    reading = reading ? std::min(*reading, run->seconds) : run->seconds;
  }
  std::printf("%-34s %9.1f MB/s  %5.3f of the plain read\n", "reading and decoding alone",
              MBps(*large_bytes, *reading), MBps(*large_bytes, *reading) / plain_rate);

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
  bool all_met = true;
  for (const Variant& v : variants) {
    std::vector<std::string> args = {"list", large};
    args.insert(args.end(), v.extra.begin(), v.extra.end());
    const auto run = BestRun(args);
    if (!run) return Fail(v.name);
    const double rate = MBps(*large_bytes, run->seconds);
    const double share = rate / plain_rate;
    const bool met = share >= kTargetReadShare;
    all_met = all_met && met;
    std::printf("%-34s %9.1f MB/s  %5.3f of the plain read (target %.2f: %s)\n", v.name, rate,
                share, kTargetReadShare, Verdict(met));
  }

  // Memory: pages are read one at a time, so the peak follows the page and
  // the output buffer, not the file.
  const auto small_run = BestRun({"list", small});
  const auto large_run = BestRun({"list", large});
  if (!small_run || !large_run) return Fail("the memory runs");
  const int64_t growth = large_run->max_rss_kib - small_run->max_rss_kib;
  const bool memory_met = growth <= kTargetMemoryKiB;
  std::printf(
      "peak memory of zevexport list: %lld KiB for %llu bytes, %lld KiB for %llu bytes "
      "(growth %lld KiB, target at most %lld: %s)\n",
      static_cast<long long>(small_run->max_rss_kib), static_cast<unsigned long long>(*small_bytes),
      static_cast<long long>(large_run->max_rss_kib), static_cast<unsigned long long>(*large_bytes),
      static_cast<long long>(growth), static_cast<long long>(kTargetMemoryKiB),
      Verdict(memory_met));

  if (keep) {
    std::printf("kept: %s\n", work.c_str());
  } else {
    std::filesystem::remove_all(work, error);
  }
  return all_met && memory_met ? 0 : 3;
}
