// scan_bench: the whole scanner run, as a child process, against a plain
// read of the same cache index and against a minimal scan that writes the
// same index file, on synthetic caches of 256 MiB and 1 GiB and on a used
// cache written through the real database library; its processor time
// against its wall time; "Extract Title" on against off; its peak memory for
// a small and a large index; and `strings -a -t d FILE | grep -c http`.
// Every figure is the median of runs taken in turn, one of each kind per
// round, so that a busy spell of the machine falls on all of them alike.
// Run it pinned to one core (taskset -c N) for the figures of bench/README.md.
//   scan_bench [--mib N] [--large-mib N] [--records N] [--runs R]
//              [--zevscan PATH] [--against PATH] [--keep] [--dir PARENT]
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/harness/bench_options.h"
#include "bench/harness/figures.h"
#include "bench/harness/plain_read.h"
#include "bench/harness/resident_file.h"
#include "bench/harness/rounds.h"
#include "bench/scan/minimal_scan.h"
#include "bench/scan/scan_bench.h"
#include "scanner/sift.h"

namespace {

using zevro::bench::BenchCache;
using zevro::bench::BenchProgram;

constexpr uint64_t kMiB = 1ULL << 20;
constexpr size_t kPlainReadBlock = 1 << 20;
constexpr uint64_t kCachedFiles = 10000;
constexpr uint64_t kSmallMiB = 16;
constexpr int kDefaultRuns = 7;
// Targets.
constexpr double kTargetReadFactor = 4.0;
constexpr double kTargetMinimalFactor = 1.4;
constexpr double kTargetCpuFactor = 1.1;
constexpr double kTargetTitlesSynthetic = 2.0;
constexpr double kTargetTitlesReal = 2.5;
constexpr double kTargetStringsFactor = 10.0;
constexpr int64_t kTargetMemoryKiB = 2048;

int Fail(const char* what) {
  std::fprintf(stderr, "scan_bench: %s failed\n", what);
  return 1;
}

// What the runs of one kind of child measurement gave.
struct ChildRuns {
  std::vector<double> seconds;
  std::vector<double> cpu_share;  // processor time / wall time, per run
};

bool SameFile(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t mib = 256;
  uint64_t large_mib = 1024;
  uint64_t records = 100000;
  uint64_t rounds = kDefaultRuns;
  std::string zevscan = ZEVSCAN_PATH;
  std::string against;
  zevro::bench::WorkOptions work_options;
  CLI::App app("The whole scanner run against a plain read, a minimal scan and strings | grep",
               "scan_bench");
  zevro::bench::AddCount(app, "--mib", &mib, "size of the synthetic cache index in MiB");
  zevro::bench::AddCount(app, "--large-mib", &large_mib,
                         "size of the large synthetic cache index in MiB (0: none)", 0);
  zevro::bench::AddCount(app, "--records", &records, "records of the real-library cache (0: none)",
                         0);
  zevro::bench::AddCount(app, "--runs", &rounds, "rounds, each kind once per round");
  app.add_option("--zevscan", zevscan, "the scanner to measure")->capture_default_str();
  app.add_option("--against", against, "another scanner measured in the same rounds");
  zevro::bench::AddWorkOptions(app, &work_options);
  if (const auto status = zevro::bench::ParseBenchOptions(app, argc, argv)) return *status;
  const auto made = zevro::bench::MakeWorkDirectory(work_options.parent, "zevbench");
  if (!made) return Fail("mkdtemp");
  const std::string& work = *made;
  std::printf("work directory %s\n", work.c_str());

  struct Scanner {
    std::string label;
    std::string path;
  };
  std::vector<Scanner> scanners = {{"zevscan", zevscan}};
  if (!against.empty()) scanners.push_back({"against", against});

  // The caches, each with a program directory per scanner, titles off and
  // (where measured) on.
  struct Target {
    std::string label;
    BenchCache cache;
    bool titles = false;
    bool strings = false;
    bool memory_only = false;
  };
  std::vector<Target> targets;
  auto synthetic = [&](const std::string& label, uint64_t size_mib) {
    return zevro::bench::MakeSyntheticCache(work + "/" + label, size_mib * kMiB, kCachedFiles);
  };
  if (auto c = synthetic("s" + std::to_string(mib), mib)) {
    targets.push_back({"synthetic " + std::to_string(mib) + " MiB", *c, true, true, false});
  } else {
    return Fail("writing the synthetic cache");
  }
  if (large_mib > 0) {
    auto c = synthetic("s" + std::to_string(large_mib), large_mib);
    if (!c) return Fail("writing the large synthetic cache");
    targets.push_back({"synthetic " + std::to_string(large_mib) + " MiB", *c, false, false, false});
    auto small = synthetic("s" + std::to_string(kSmallMiB), kSmallMiB);
    if (!small) return Fail("writing the small synthetic cache");
    targets.push_back(
        {"synthetic " + std::to_string(kSmallMiB) + " MiB", *small, false, false, true});
  }
  if (records > 0) {
    if (auto c = zevro::bench::MakeRealLibraryCache(work + "/real", records)) {
      targets.push_back(
          {"real library, " + std::to_string(records) + " records", *c, true, false, false});
    }
  }
  for (const Target& t : targets) {
    std::printf("%-32s %12llu bytes\n", t.label.c_str(),
                static_cast<unsigned long long>(t.cache.bytes));
  }

  // The measurements of one round, in order. The runs of the scanners come
  // in turn, in an order reversed every other round (a run after another
  // of the same files gains from coming second); each keeps its own times.
  std::vector<zevro::bench::Measurement> measurements;
  uint64_t round = 0;
  std::deque<zevro::bench::ResidentFile>* resident_files = nullptr;  // set before the rounds
  measurements.push_back([&round, &resident_files]() -> std::optional<double> {
    ++round;
    if (resident_files != nullptr) {
      for (const zevro::bench::ResidentFile& file : *resident_files) file.Refresh();
    }
    return 0.0;
  });
  std::deque<ChildRuns> child_runs;  // stable references
  struct Indexes {
    size_t read = 0, minimal = 0, least = 0, listing = 0, writing = 0, strings = 0;
    std::vector<size_t> off, on;  // into child_runs, by scanner
    std::vector<BenchProgram> off_programs;
    std::vector<size_t> sifts;  // into child_runs: in process, plain loop and best sift
  };
  std::vector<Indexes> at(targets.size());
  uint64_t strings_count = 0;
  std::deque<std::string> held;  // the files of a first run, for the least work
  // Runs that take turns: measurement k of the group runs the k-th, or on
  // every other round the k-th from the end.
  auto add_in_turn = [&](std::vector<std::function<std::optional<double>()>> runs) {
    auto group = std::make_shared<decltype(runs)>(std::move(runs));
    for (size_t k = 0; k < group->size(); ++k) {
      measurements.push_back([group, k, &round] {
        const size_t which = round % 2 == 1 ? k : group->size() - 1 - k;
        return (*group)[which]();
      });
    }
  };
  auto child = [&](const BenchProgram& program, size_t* runs_index) {
    child_runs.emplace_back();
    ChildRuns& into = child_runs.back();
    *runs_index = child_runs.size() - 1;
    return [program, &into]() -> std::optional<double> {
      const auto r = zevro::bench::RunScannerChild(program);
      if (!r || r->status != 0) {
        std::fprintf(stderr, "scan_bench: %s ended with status %d\n", program.module_path.c_str(),
                     r ? r->status : -1);
        return std::nullopt;
      }
      into.seconds.push_back(r->seconds);
      into.cpu_share.push_back(r->cpu_seconds / r->seconds);
      return r->seconds;
    };
  };
  // The program directories, and a child run of each in every round (but
  // for the cache measured for its memory alone).
  for (size_t t = 0; t < targets.size(); ++t) {
    const Target& target = targets[t];
    Indexes& ix = at[t];
    if (!target.memory_only) {
      ix.read = measurements.size();
      measurements.push_back([index_path = target.cache.index_path] {
        return zevro::bench::TimePlainRead(index_path, kPlainReadBlock);
      });
    }
    std::vector<std::function<std::optional<double>()>> runs;
    for (size_t s = 0; s < scanners.size(); ++s) {
      const std::string base = target.cache.cache_directory + "-" + std::to_string(s);
      for (bool titles : {false, true}) {
        if (titles && !target.titles) continue;
        const auto program = zevro::bench::MakeProgramDirectory(
            base + (titles ? "-titles" : ""), scanners[s].path, target.cache, titles);
        if (!program) return Fail("a program directory");
        if (!titles) ix.off_programs.push_back(*program);
        if (target.memory_only) continue;
        size_t runs_index = 0;
        runs.push_back(child(*program, &runs_index));
        (titles ? ix.on : ix.off).push_back(runs_index);
      }
    }
    if (!runs.empty()) add_in_turn(std::move(runs));
  }

  // Peak memory, while this process is still small: a child started with
  // posix_spawn counts this process's pages until it has started.
  constexpr int kMemoryRuns = 3;
  std::vector<std::vector<double>> peaks(scanners.size());  // large, small
  if (large_mib > 0) {
    for (size_t s = 0; s < scanners.size(); ++s) {
      for (size_t t : {size_t{1}, size_t{2}}) {  // the large and the small cache
        std::vector<double> rss;
        for (int k = 0; k < kMemoryRuns; ++k) {
          const auto r = zevro::bench::RunScannerChild(at[t].off_programs[s]);
          if (!r || r->status != 0) return Fail("a memory run");
          rss.push_back(static_cast<double>(r->max_rss_kib));
        }
        peaks[s].push_back(zevro::bench::Median(rss));
      }
    }
  }

  // Each index held in the page cache from here on, as the cache writer
  // left it (after the memory runs: a child counts this process's pages
  // until it has started).
  std::deque<zevro::bench::ResidentFile> resident;
  bool all_locked = true;
  for (const Target& t : targets) {
    if (t.memory_only) continue;
    all_locked = resident.emplace_back(t.cache.index_path).locked() && all_locked;
  }
  std::printf("cache indexes %s\n",
              all_locked ? "locked in the page cache" : "read again before each round (no lock)");

  // The references: the least work with the files of a first run, the
  // minimal scan, strings | grep.
  for (size_t t = 0; t < targets.size(); ++t) {
    const Target& target = targets[t];
    Indexes& ix = at[t];
    if (target.memory_only) continue;
    const std::string index_path = target.cache.index_path;
    const BenchProgram& first = ix.off_programs[0];
    const auto warm = zevro::bench::RunScannerChild(first);
    std::ifstream report(first.program_directory + "/result.htm", std::ios::binary);
    std::ifstream index_file(first.program_directory + "/zevro.dat", std::ios::binary);
    if (!warm || warm->status != 0 || !report || !index_file) return Fail("a first run");
    held.emplace_back(std::istreambuf_iterator<char>(report), std::istreambuf_iterator<char>());
    const std::string& report_bytes = held.back();
    held.emplace_back(std::istreambuf_iterator<char>(index_file), std::istreambuf_iterator<char>());
    const std::string& index_bytes = held.back();
    const std::string least_directory = work + "/least-" + std::to_string(t);
    std::filesystem::create_directory(least_directory);
    ix.least = measurements.size();
    measurements.push_back([cache = target.cache, &report_bytes, &index_bytes, least_directory] {
      return zevro::bench::TimeLeastWork(cache, report_bytes, index_bytes, least_directory);
    });
    ix.listing = measurements.size();
    measurements.push_back([cache = target.cache] { return zevro::bench::TimeListing(cache); });
    ix.writing = measurements.size();
    measurements.push_back([&report_bytes, &index_bytes, least_directory] {
      return zevro::bench::TimeWriting(report_bytes, index_bytes, least_directory);
    });
    ix.minimal = measurements.size();
    const std::string minimal_out = work + "/minimal-" + std::to_string(t) + ".dat";
    measurements.push_back([index_path, minimal_out]() -> std::optional<double> {
      const auto start = zevro::bench::Now();
      if (!zevro::bench::MinimalScan(index_path, minimal_out)) return std::nullopt;
      return zevro::bench::SecondsSince(start);
    });
    if (target.strings) {
      ix.strings = measurements.size();
      measurements.push_back([index_path, &strings_count]() -> std::optional<double> {
        const auto g = zevro::bench::TimeStringsGrep(index_path);
        if (!g) return std::nullopt;
        strings_count = g->count;
        return g->seconds;
      });
    }
    // The whole run in this process, its searches the plain loop or the
    // processor's best sift.
    if (t == 0 || target.label.starts_with("real")) {
      std::vector<std::function<std::optional<double>()>> runs;
      for (zevro::Sift sift : {zevro::Sift::kPlain, zevro::BestSift()}) {
        child_runs.emplace_back();
        ChildRuns& into = child_runs.back();
        ix.sifts.push_back(child_runs.size() - 1);
        runs.push_back([program = first, sift, &into]() -> std::optional<double> {
          const auto seconds = zevro::bench::TimeRunInProcess(program, sift);
          if (seconds) into.seconds.push_back(*seconds);
          return seconds;
        });
      }
      add_in_turn(std::move(runs));
    }
  }
  resident_files = &resident;
  std::printf("median of %llu rounds, each kind once per round\n\n",
              static_cast<unsigned long long>(rounds));
  const auto runs = zevro::bench::RunRounds(rounds, measurements);
  if (!runs) return Fail("a measurement");
  std::vector<double> m;
  for (const std::vector<double>& one : *runs) m.push_back(zevro::bench::Median(one));
  auto median_of = [](const std::vector<double>& v) { return zevro::bench::Median(v); };
  auto secs = [&](size_t runs_index) { return median_of(child_runs[runs_index].seconds); };
  // Per round, in round order: a reference's seconds, a child run's.
  auto ref = [&](size_t measurement) -> const std::vector<double>& { return (*runs)[measurement]; };
  auto child_secs = [&](size_t runs_index) -> const std::vector<double>& {
    return child_runs[runs_index].seconds;
  };
  // The ratios of two measurements taken in the same rounds, round by round.
  auto ratios = [](const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
    return r;
  };
  // "7.73x (7.10-8.20)": the median of the rounds' ratios and their spread.
  auto spread = [](const std::vector<double>& r, bool met) {
    const auto [low, high] = std::minmax_element(r.begin(), r.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.2fx%s (%.2f-%.2f)", zevro::bench::Median(r),
                  met ? " " : "!", *low, *high);
    return std::string(text);
  };

  // Each scanner's index file must be the minimal scan's, byte for byte.
  for (size_t t = 0; t < targets.size(); ++t) {
    if (targets[t].memory_only) continue;
    const std::string minimal_out = work + "/minimal-" + std::to_string(t) + ".dat";
    for (size_t s = 0; s < scanners.size(); ++s) {
      const std::string dat = at[t].off_programs[s].program_directory + "/zevro.dat";
      std::printf("%s, %s: zevro.dat %s the minimal scan's\n", targets[t].label.c_str(),
                  scanners[s].label.c_str(),
                  SameFile(dat, minimal_out) ? "equals" : "DIFFERS FROM");
    }
  }

  std::printf("\n%-58s", "seconds (median)");
  for (const Scanner& s : scanners) std::printf(" %12s", s.label.c_str());
  std::printf("\n");
  for (size_t t = 0; t < targets.size(); ++t) {
    const Target& target = targets[t];
    const Indexes& ix = at[t];
    if (target.memory_only) continue;
    std::printf("%-58s %12.4f  (%.1f GB/s)\n", (target.label + ": plain read, 1 MiB reads").c_str(),
                m[ix.read], zevro::bench::GBps(target.cache.bytes, m[ix.read]));
    std::printf("%-58s %12.4f\n", (target.label + ": minimal scan").c_str(), m[ix.minimal]);
    std::printf("%-58s %12.4f\n", (target.label + ": least work with the same files").c_str(),
                m[ix.least]);
    std::printf("%-58s %12.4f\n", (target.label + ": the listing alone").c_str(), m[ix.listing]);
    std::printf("%-58s %12.4f\n", (target.label + ": writing the two files alone").c_str(),
                m[ix.writing]);
    auto row = [&](const std::string& what, const std::vector<size_t>& which) {
      std::printf("%-58s", (target.label + ": " + what).c_str());
      for (size_t i : which) std::printf(" %12.4f", secs(i));
      std::printf("\n");
    };
    row("whole run", ix.off);
    if (target.titles) row("whole run, titles on", ix.on);
    if (!ix.sifts.empty()) {
      std::printf("%-58s %12.4f\n", (target.label + ": in process, plain loop").c_str(),
                  secs(ix.sifts[0]));
      std::printf("%-58s %12.4f\n", (target.label + ": in process, best sift").c_str(),
                  secs(ix.sifts[1]));
    }
  }
  if (at[0].strings != 0) {
    std::printf("%-58s %12.4f  (%llu lines)\n", "strings -a -t d | grep -c http", m[at[0].strings],
                static_cast<unsigned long long>(strings_count));
  }

  std::printf("\n%-58s", "figure: median of the rounds (spread) (target)");
  for (const Scanner& s : scanners) std::printf(" %22s", s.label.c_str());
  std::printf("\n");
  auto figure = [&](const std::string& what, double target, bool at_most, auto ratios_of) {
    std::printf("%-58s", what.c_str());
    for (size_t s = 0; s < scanners.size(); ++s) {
      const std::vector<double> r = ratios_of(s);
      const double v = zevro::bench::Median(r);
      std::printf(" %22s", spread(r, at_most ? v <= target : v >= target).c_str());
    }
    std::printf("   %s %.1fx\n", at_most ? "<=" : ">=", target);
  };
  auto no_target = [&](const std::string& what, auto ratios_of, size_t columns) {
    std::printf("%-58s", what.c_str());
    for (size_t s = 0; s < columns; ++s) std::printf(" %22s", spread(ratios_of(s), true).c_str());
    std::printf("   (no target)\n");
  };
  for (size_t t = 0; t < targets.size(); ++t) {
    const Target& target = targets[t];
    const Indexes& ix = at[t];
    if (target.memory_only) continue;
    figure(target.label + ": whole run / plain read", kTargetReadFactor, true,
           [&](size_t s) { return ratios(child_secs(ix.off[s]), ref(ix.read)); });
    figure(target.label + ": whole run / minimal scan", kTargetMinimalFactor, true,
           [&](size_t s) { return ratios(child_secs(ix.off[s]), ref(ix.minimal)); });
    no_target(
        target.label + ": least work / plain read",
        [&](size_t) { return ratios(ref(ix.least), ref(ix.read)); }, 1);
    no_target(
        target.label + ": the listing alone / plain read",
        [&](size_t) { return ratios(ref(ix.listing), ref(ix.read)); }, 1);
    no_target(
        target.label + ": writing the two files alone / plain read",
        [&](size_t) { return ratios(ref(ix.writing), ref(ix.read)); }, 1);
    no_target(
        target.label + ": whole run / least work",
        [&](size_t s) { return ratios(child_secs(ix.off[s]), ref(ix.least)); }, scanners.size());
    figure(target.label + ": processor time / wall time", kTargetCpuFactor, true,
           [&](size_t s) { return child_runs[ix.off[s]].cpu_share; });
    if (target.titles) {
      const double limit = target.strings ? kTargetTitlesSynthetic : kTargetTitlesReal;
      figure(target.label + ": titles on / off", limit, true,
             [&](size_t s) { return ratios(child_secs(ix.on[s]), child_secs(ix.off[s])); });
    }
    if (!ix.sifts.empty()) {
      // The sift stays only where it takes a tenth or more off the run.
      std::printf("%-58s %22s   >= 1.1x keeps the sift\n",
                  (target.label + ": plain loop / best sift, in process").c_str(),
                  spread(ratios(child_secs(ix.sifts[0]), child_secs(ix.sifts[1])), true).c_str());
    }
    if (target.strings) {
      figure(target.label + ": strings | grep / whole run", kTargetStringsFactor, false,
             [&](size_t s) { return ratios(ref(ix.strings), child_secs(ix.off[s])); });
    }
    if (scanners.size() > 1) {
      no_target(
          target.label + ": whole run, this scanner / the other",
          [&](size_t) { return ratios(child_secs(ix.off[0]), child_secs(ix.off[1])); }, 1);
    }
  }
  if (large_mib > 0) {
    // targets[1] is the large cache, targets[2] the small one.
    std::printf("%-58s", "peak memory, large index less small index (KiB)");
    for (size_t s = 0; s < scanners.size(); ++s) {
      const double difference = peaks[s][0] - peaks[s][1];
      const bool met = difference <= kTargetMemoryKiB && difference >= -kTargetMemoryKiB;
      std::printf(" %11.0f%s", difference, met ? " " : "!");
    }
    std::printf("   within %lld KiB\n", static_cast<long long>(kTargetMemoryKiB));
    std::printf("%-58s", "peak memory, large index (KiB)");
    for (size_t s = 0; s < scanners.size(); ++s) {
      std::printf(" %12.0f", peaks[s][0]);
    }
    std::printf("\n");
  }
  std::printf("(! marks a figure that misses its target)\n");
  if (!work_options.keep) zevro::bench::RemoveDirectory(work);
  return 0;
}
