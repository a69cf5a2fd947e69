// start_bench: the whole process time of zevscan on the demo cache, from
// the start to the collected exit, against /bin/true started the same way.
// Each figure is the median of runs taken in turn.
//   start_bench [--runs R] [--dir PARENT]
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/scan/scan_bench.h"
#include "tools/cachegen/cached_files.h"
#include "tools/cachegen/demo_cache.h"

namespace {

constexpr uint64_t kDefaultRuns = 201;
constexpr char kTrue[] = "/bin/true";
// Target: zevscan at most this many times /bin/true.
constexpr double kTargetFactor = 4.0;
// The scanner uses at most 80 characters of the "Cache directory" value.
constexpr size_t kMaxCacheDirectory = 80;

int Fail(const char* what) {
  std::fprintf(stderr, "start_bench: %s failed\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t runs = kDefaultRuns;
  std::error_code error;
  std::string parent = std::filesystem::temp_directory_path(error).string();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      if (!zevro::bench::ParseCount(argv[++i], &runs)) return Fail("--runs");
    } else if (arg == "--dir" && i + 1 < argc) {
      parent = argv[++i];
    } else {
      std::fputs("usage: start_bench [--runs R] [--dir PARENT]\n", stderr);
      return 2;
    }
  }
  std::string work = parent + "/zevstart.XXXXXX";
  if (mkdtemp(work.data()) == nullptr) return Fail("mkdtemp");
  const std::string cache = work + "/cache";
  const std::string program_directory = work + "/prog";
  const std::string program = program_directory + "/zevscan";
  if (cache.size() > kMaxCacheDirectory) return Fail("a short enough work directory");
  if (!zevro::cachegen::WriteDemoCache(cache) ||
      !zevro::cachegen::EnsureDirectory(program_directory) ||
      !std::filesystem::copy_file(ZEVSCAN_PATH, program, error) ||
      !zevro::cachegen::WriteCachedFile(program_directory, "zevro.ini",
                                        "[Zevro]\r\nCache directory=" + cache + "\r\n")) {
    return Fail("setting up the program directory");
  }

  std::vector<double> scanner, truth;
  for (uint64_t round = 0; round < runs; ++round) {
    const auto t = zevro::bench::RunChild(kTrue, program_directory);
    const auto s = zevro::bench::RunChild(program, program_directory);
    if (!t || !s || s->status != 0) return Fail("a run");
    truth.push_back(t->seconds);
    scanner.push_back(s->seconds);
  }
  const double true_s = zevro::bench::Median(truth);
  const double scanner_s = zevro::bench::Median(scanner);
  std::printf("median of %llu runs each, taken in turn\n", static_cast<unsigned long long>(runs));
  std::printf("%-44s %8.3f ms\n", "/bin/true", true_s * 1e3);
  std::printf("%-44s %8.3f ms\n", "zevscan on the demo cache (40 records)", scanner_s * 1e3);
  const double factor = scanner_s / true_s;
  std::printf("zevscan / true   %5.1fx   target <= %.0fx: %s\n", factor, kTargetFactor,
              factor <= kTargetFactor ? "met" : "NOT met");
  std::filesystem::remove_all(work, error);
  return 0;
}
