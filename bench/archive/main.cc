// archive_bench: zevexport mirror and zevexport warc of a cache of 10 000
// records written by the real database library, each against `cp -r` of the
// same cache directory (its fat.db and cached files), measured round by
// round in the same run; reported as the median time of each and the median
// of the rounds' ratios to the copy, with the peak memory of both commands.
//   archive_bench [--records N] [--rounds R] [--keep] [--dir PARENT]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/export/export_bench.h"
#include "bench/harness/bench_options.h"
#include "bench/harness/child_run.h"
#include "bench/harness/rounds.h"

namespace {

namespace fs = std::filesystem;

// Both counts are only starting values: AddCount binds --records and --rounds to variables
// initialised from them.
constexpr uint64_t kDefaultRecords = 10000;
constexpr uint64_t kDefaultRounds = 7;
constexpr char kCopy[] = "/bin/cp";
constexpr char kDate[] = "1998-01-01T00:00:00Z";
// The programs run in this directory with their output dropped.
const zevro::bench::ChildOptions kOutputDiscarded = {.directory = "", .discard_output = true};

int Fail(const std::string& what) {
  std::fprintf(stderr, "archive_bench: %s failed\n", what.c_str());
  return 1;
}

// Sums regular files only, so directories add nothing. A path that is itself a file yields its own
// size, which is how the single WARC file is measured with the same function as the mirror tree.
uint64_t TreeBytes(const std::string& path) {
  std::error_code error;
  if (fs::is_regular_file(path, error)) return fs::file_size(path, error);
  uint64_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(path, error)) {
    if (entry.is_regular_file(error)) bytes += entry.file_size(error);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t records = kDefaultRecords;
  uint64_t rounds = kDefaultRounds;
  zevro::bench::WorkOptions work_options;
  CLI::App app("zevexport mirror and warc against cp -r of the same cache", "archive_bench");
  zevro::bench::AddCount(app, "--records", &records, "records of the cache");
  // AddCount's default minimum of 1 matters here: with no counted round, Median and the
  // min_element calls below would work on empty vectors.
  zevro::bench::AddCount(app, "--rounds", &rounds, "rounds, each kind once per round");
  zevro::bench::AddWorkOptions(app, &work_options);
  // Tests whether a status is present, not its value: --help gives a present 0 and must end the
  // program too.
  if (const auto status = zevro::bench::ParseBenchOptions(app, argc, argv)) return *status;
  const bool keep = work_options.keep;
  std::error_code error;
  const auto made_work =
      zevro::bench::MakeWorkDirectory(work_options.parent, "zevexport-archive-bench");
  if (!made_work) return Fail("mkdtemp");
  const std::string& work = *made_work;
  const std::string cache = work + "/cache";
  // Unlike MakeRealCache, this does not pass --no-files, since the cached files are part of what
  // is copied and counted.
  const auto made = zevro::bench::RunChild(
      {ZEVDBCACHE_PATH, cache, "--records", std::to_string(records), "--linked-site"},
      kOutputDiscarded);
  if (!made || made->status != 0) return Fail("zevdbcache (is libdb1-compat installed?)");
  const uint64_t cache_bytes = TreeBytes(cache);
  std::printf("cache: %llu records, %llu bytes of fat.db and cached files\n",
              static_cast<unsigned long long>(records),
              static_cast<unsigned long long>(cache_bytes));

  const std::string copy = work + "/kopie";
  const std::string mirror = work + "/spiegel";
  const std::string warc = work + "/cache.warc.gz";
  // The vectors grow together, so one index means one round in all of them. Ratios are stored per
  // round because their median can differ from the ratio of medians: copies of 1, 2, 4 s and
  // mirrors of 3, 2, 8 s give ratios 3, 1, 2 with median 2, while the medians 3 and 2 give 1.5.
  struct Runs {
    std::vector<double> copy, mirror, warc, mirror_ratio, warc_ratio;
    int64_t mirror_rss = 0, warc_rss = 0;
  } runs;
  // A first round warms the page cache and is not counted.
  for (uint64_t round = 0; round <= rounds; ++round) {
    // The last round's outputs must go first: cp -r into an existing directory would put the tree
    // inside it, as kopie/cache. RunChild times only the child, so this removal is in no figure.
    // In round 0 there is nothing to remove, which is not an error.
    fs::remove_all(copy, error);
    fs::remove_all(mirror, error);
    fs::remove(warc, error);
    const auto copied = zevro::bench::RunChild({kCopy, "-r", cache, copy}, kOutputDiscarded);
    const auto mirrored = zevro::bench::RunExporter({"mirror", cache, mirror});
    const auto warced = zevro::bench::RunExporter({"warc", cache, warc, "--date", kDate});
    if (!copied || copied->status != 0) return Fail("cp -r");
    if (!mirrored || mirrored->status != 0) return Fail("zevexport mirror");
    if (!warced || warced->status != 0) return Fail("zevexport warc");
    // The loop makes rounds + 1 passes, so the default 7 means 8 passes and 7 samples. The checks
    // above still apply to the warming pass.
    if (round == 0) continue;
    runs.copy.push_back(copied->seconds);
    runs.mirror.push_back(mirrored->seconds);
    runs.warc.push_back(warced->seconds);
    runs.mirror_ratio.push_back(mirrored->seconds / copied->seconds);
    runs.warc_ratio.push_back(warced->seconds / copied->seconds);
    // Memory is reported as the highest peak of the counted rounds, not as a median.
    runs.mirror_rss = std::max(runs.mirror_rss, mirrored->max_rss_kib);
    runs.warc_rss = std::max(runs.warc_rss, warced->max_rss_kib);
  }
  std::printf("%llu rounds, medians (spread: fastest to slowest):\n",
              static_cast<unsigned long long>(rounds));
  // Times are held in seconds and printed in milliseconds, so 0.0125 prints as 12.5. The copy is
  // the baseline and passes no ratios.
  auto line = [](const char* name, const std::vector<double>& seconds,
                 const std::vector<double>* ratios) {
    std::printf("%-26s %8.1f ms (%.1f to %.1f)", name, zevro::bench::Median(seconds) * 1000,
                *std::min_element(seconds.begin(), seconds.end()) * 1000,
                *std::max_element(seconds.begin(), seconds.end()) * 1000);
    if (ratios != nullptr) {
      std::printf("   %5.2f x cp -r (%.2f to %.2f)", zevro::bench::Median(*ratios),
                  *std::min_element(ratios->begin(), ratios->end()),
                  *std::max_element(ratios->begin(), ratios->end()));
    }
    std::printf("\n");
  };
  line("cp -r of the cache", runs.copy, nullptr);
  line("zevexport mirror", runs.mirror, &runs.mirror_ratio);
  line("zevexport warc", runs.warc, &runs.warc_ratio);
  // Measures what the last round left on disk, so it has to come before the work directory is
  // removed.
  std::printf("output: mirror %llu bytes, WARC file %llu bytes\n",
              static_cast<unsigned long long>(TreeBytes(mirror)),
              static_cast<unsigned long long>(TreeBytes(warc)));
  std::printf("peak memory: mirror %lld KiB, warc %lld KiB\n",
              static_cast<long long>(runs.mirror_rss), static_cast<long long>(runs.warc_rss));
  if (keep) {
    std::printf("kept: %s\n", work.c_str());
  } else {
    fs::remove_all(work, error);
  }
  // No target is checked here, so a finished run returns 0 whatever the figures are.
  return 0;
}
