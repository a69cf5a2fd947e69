// start_bench: the whole process time of zevscan on the demo cache, from
// the start to the collected exit, against /bin/true started the same way
// (and another zevscan, with --against). Each figure is the median of runs
// taken in turn.
//   start_bench [--runs R] [--against PATH] [--dir PARENT]
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/harness/bench_options.h"
#include "bench/harness/child_run.h"
#include "bench/harness/rounds.h"
#include "tools/cachegen/cached_files.h"
#include "tools/cachegen/demo_cache.h"

namespace {

// An odd number of runs has one in the middle.
constexpr uint64_t kDefaultRuns = 201;
// The yardstick: a program that does next to nothing, so its time is about the cost of starting a
// process and collecting its exit.
constexpr char kTrue[] = "/bin/true";
// Target: zevscan at most this many times /bin/true.
constexpr double kTargetFactor = 4.0;
// The scanner uses at most 80 characters of the "Cache directory" value.
constexpr size_t kMaxCacheDirectory = 80;

// Gives the exit status, so that main can print and leave in one statement.
int Fail(const char* what) {
  std::fprintf(stderr, "start_bench: %s failed\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t runs = kDefaultRuns;
  zevro::bench::WorkOptions work_options;
  CLI::App app("zevscan's whole process on the demo cache against /bin/true", "start_bench");
  std::string against;
  zevro::bench::AddCount(app, "--runs", &runs, "runs of each, taken in turn");
  app.add_option("--against", against, "another zevscan measured in the same runs");
  zevro::bench::AddWorkOptions(app, &work_options, /*keep=*/false);
  if (const auto status = zevro::bench::ParseBenchOptions(app, argc, argv)) return *status;
  std::error_code error;
  const auto made = zevro::bench::MakeWorkDirectory(work_options.parent, "zevstart");
  if (!made) return Fail("mkdtemp");
  const std::string& work = *made;
  const std::string cache = work + "/cache";
  const std::string program_directory = work + "/prog";
  const std::string program = program_directory + "/zevscan";
  // "/cache" takes 6 of the 80 characters, which leaves 74 for the work directory.
  if (cache.size() > kMaxCacheDirectory) return Fail("a short enough work directory");
  // Each step needs the ones before it, and the first failure stops the chain. The other scanner
  // is copied beside the first, so that both stand next to the same zevro.ini and scan the same
  // cache.
  if (!zevro::cachegen::WriteDemoCache(cache) ||
      !zevro::cachegen::EnsureDirectory(program_directory) ||
      !std::filesystem::copy_file(ZEVSCAN_PATH, program, error) ||
      (!against.empty() &&
       !std::filesystem::copy_file(against, program_directory + "/zevscan-against", error)) ||
      !zevro::cachegen::WriteCachedFile(program_directory, "zevro.ini",
                                        "[Zevro]\r\nCache directory=" + cache + "\r\n")) {
    return Fail("setting up the program directory");
  }

  // A run with a status other than 0 gives no time, since a scanner that stops early would look
  // fast.
  auto run = [&](const std::string& path) -> std::optional<double> {
    const auto r = zevro::bench::RunChild({path}, {.directory = program_directory});
    if (!r || r->status != 0) return std::nullopt;
    return r->seconds;
  };
  // The order fixes the places in the medians read below: 0 is /bin/true, 1 the scanner and 2,
  // only with --against, the other scanner.
  std::vector<zevro::bench::Measurement> measurements = {[&] { return run(kTrue); },
                                                         [&] { return run(program); }};
  if (!against.empty()) {
    measurements.push_back([&] { return run(program_directory + "/zevscan-against"); });
  }
  const auto medians = zevro::bench::MediansOfRounds(runs, measurements);
  if (!medians) return Fail("a run");
  const double true_s = (*medians)[0];
  const double scanner_s = (*medians)[1];
  std::printf("median of %llu runs each, taken in turn\n", static_cast<unsigned long long>(runs));
  std::printf("%-44s %8.3f ms\n", "/bin/true", true_s * 1e3);
  std::printf("%-44s %8.3f ms\n", "zevscan on the demo cache (40 records)", scanner_s * 1e3);
  // The unrounded factor is compared: 6.0 ms against 1.5 ms is 4.0 and meets the target, while
  // 4.04 prints as 4.0x and does not.
  const double factor = scanner_s / true_s;
  std::printf("zevscan / true   %5.1fx   target <= %.0fx: %s\n", factor, kTargetFactor,
              factor <= kTargetFactor ? "met" : "NOT met");
  if (!against.empty()) {
    std::printf("%-44s %8.3f ms (%.1fx /bin/true)\n", "the other zevscan", (*medians)[2] * 1e3,
                (*medians)[2] / true_s);
  }
  // An error in the removal is ignored, as the figures are already printed.
  std::filesystem::remove_all(work, error);
  // A missed target is only printed; the exit status stays 0 and tells just that the measuring
  // worked.
  return 0;
}
