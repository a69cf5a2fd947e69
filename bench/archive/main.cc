// archive_bench: zevexport mirror against `cp -r` of the same cache directory
// (its fat.db and cached files) and zevexport warc against `tar czf` of it,
// on a cache of 10 000 records (--records N) written by the real database
// library with its cached files and the linked site, measured round by round
// in the same run: the median time of each and the median of the rounds'
// ratios to its reference, with the spread, and the peak memory of both
// commands. With --against, another zevexport (today's build, say) runs in
// the same rounds, in an order that changes places every round; its figures
// stand beside these, and its output is compared with this build's byte for
// byte (the mirror's whole tree, and the WARC file of a fixed date); a copy
// of a gzip body counts as the same when it is the other's copy decoded.
//   archive_bench [--records N] [--rounds R] [--against ZEVEXPORT] [--keep] [--dir PARENT]
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/export/export_bench.h"
#include "bench/harness/bench_options.h"
#include "bench/harness/child_run.h"
#include "bench/harness/db_cache.h"
#include "bench/harness/rounds.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kDefaultRecords = 10000;
constexpr uint64_t kDefaultRounds = 7;
constexpr char kCopy[] = "/bin/cp";
constexpr char kTar[] = "/bin/tar";
constexpr char kDate[] = "1998-01-01T00:00:00Z";
// The programs run in this directory with their output dropped.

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

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// `bytes` decoded as one gzip member, or nothing when they are none.
std::optional<std::string> Gunzipped(const std::string& bytes) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  int status = Z_OK;
  while (status == Z_OK) {
    char buffer[65536];
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

struct TreeComparison {
  std::optional<std::string> first_difference;  // a path where the trees differ
  uint64_t decoded = 0;  // files of `a` that are the gzip bodies of `b`'s, decoded
};

// Where two trees differ in their entries, kinds or bytes, but for files of
// `a` that hold the decoded gzip body of the file of `b` (with `decoded`).
TreeComparison Compare(const std::string& a, const std::string& b, bool decoded) {
  TreeComparison result;
  std::vector<fs::path> names_a;
  std::vector<fs::path> names_b;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(a, error)) {
    names_a.push_back(entry.path().lexically_relative(a));
  }
  for (const auto& entry : fs::recursive_directory_iterator(b, error)) {
    names_b.push_back(entry.path().lexically_relative(b));
  }
  std::sort(names_a.begin(), names_a.end());
  std::sort(names_b.begin(), names_b.end());
  if (names_a != names_b) {
    for (size_t i = 0; i < std::min(names_a.size(), names_b.size()); ++i) {
      if (names_a[i] != names_b[i]) {
        result.first_difference = names_a[i].string();
        return result;
      }
    }
    result.first_difference = "(the number of entries)";
    return result;
  }
  for (const fs::path& name : names_a) {
    const fs::path one = fs::path(a) / name;
    const fs::path other = fs::path(b) / name;
    if (fs::is_directory(one) != fs::is_directory(other)) {
      result.first_difference = name.string();
      return result;
    }
    if (!fs::is_regular_file(one)) continue;
    const std::string mine = Contents(one);
    const std::string theirs = Contents(other);
    if (mine == theirs) continue;
    if (decoded && Gunzipped(theirs) == mine) {
      ++result.decoded;
      continue;
    }
    result.first_difference = name.string();
    return result;
  }
  return result;
}

struct Series {
  std::vector<double> seconds, ratios;
  int64_t rss_kib = 0;

  void Add(const zevro::bench::ChildResult& run, double reference) {
    seconds.push_back(run.seconds);
    ratios.push_back(run.seconds / reference);
    rss_kib = std::max(rss_kib, run.max_rss_kib);
  }
};

void PrintLine(const char* name, const std::vector<double>& seconds,
               const std::vector<double>* ratios, const char* reference) {
  std::printf("%-28s %9.1f ms (%.1f to %.1f)", name, zevro::bench::Median(seconds) * 1000,
              *std::min_element(seconds.begin(), seconds.end()) * 1000,
              *std::max_element(seconds.begin(), seconds.end()) * 1000);
  if (ratios != nullptr) {
    std::printf("   %5.2f x %s (%.2f to %.2f)", zevro::bench::Median(*ratios), reference,
                *std::min_element(ratios->begin(), ratios->end()),
                *std::max_element(ratios->begin(), ratios->end()));
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t records = kDefaultRecords;
  uint64_t rounds = kDefaultRounds;
  std::string against;
  zevro::bench::WorkOptions work_options;
  CLI::App app("zevexport mirror against cp -r and warc against tar czf of the same cache",
               "archive_bench");
  zevro::bench::AddCount(app, "--records", &records, "records of the cache");
  zevro::bench::AddCount(app, "--rounds", &rounds, "rounds, each kind once per round");
  app.add_option("--against", against, "another zevexport, run in the same rounds")
      ->check(CLI::ExistingFile);
  zevro::bench::AddWorkOptions(app, &work_options);
  if (const auto status = zevro::bench::ParseBenchOptions(app, argc, argv)) return *status;
  std::error_code error;
  const auto made_work =
      zevro::bench::MakeWorkDirectory(work_options.parent, "zevexport-archive-bench");
  if (!made_work) return Fail("mkdtemp");
  const std::string& work = *made_work;
  const std::string cache = work + "/cache";
  if (!zevro::bench::WriteDbCache(cache, records, {"--linked-site"})) return Fail("zevdbcache");
  const auto read = zevro::bench::TimeReadingAlone(cache);
  if (!read) return Fail("reading the cache");
  std::printf("cache: %llu records written, %llu live, %llu bytes of fat.db and cached files\n",
              static_cast<unsigned long long>(records),
              static_cast<unsigned long long>(read->records),
              static_cast<unsigned long long>(TreeBytes(cache)));

  const std::string copy = work + "/kopie";
  const std::string tarball = work + "/cache.tar.gz";
  struct Build {
    std::string program;
    std::string mirror, warc;
    Series mirror_runs, warc_runs;
  };
  std::vector<Build> builds = {
      {ZEVEXPORT_PATH, work + "/spiegel", work + "/cache.warc.gz", {}, {}}};
  if (!against.empty()) {
    // The same file name: the WARC file holds it.
    fs::create_directories(work + "/ander", error);
    builds.push_back({against, work + "/ander/spiegel", work + "/ander/cache.warc.gz", {}, {}});
  }
  std::vector<double> copies, tars;
  // A first round warms the page cache and is not counted.
  for (uint64_t round = 0; round <= rounds; ++round) {
    fs::remove_all(copy, error);
    fs::remove(tarball, error);
    const auto copied =
        zevro::bench::RunChild({kCopy, "-r", cache, copy}, zevro::bench::kOutputDiscarded);
    const auto packed = zevro::bench::RunChild({kTar, "czf", tarball, "-C", work, "cache"},
                                               zevro::bench::kOutputDiscarded);
    if (!copied || copied->status != 0) return Fail("cp -r");
    if (!packed || packed->status != 0) return Fail("tar czf");
    std::vector<std::optional<zevro::bench::ChildResult>> mirrored(builds.size());
    std::vector<std::optional<zevro::bench::ChildResult>> warced(builds.size());
    for (size_t n = 0; n < builds.size(); ++n) {
      // Which build runs first changes every round.
      const size_t b = (n + round) % builds.size();
      Build& build = builds[b];
      fs::remove_all(build.mirror, error);
      fs::remove(build.warc, error);
      mirrored[b] = zevro::bench::RunExporter({"mirror", cache, build.mirror}, build.program);
      warced[b] =
          zevro::bench::RunExporter({"warc", cache, build.warc, "--date", kDate}, build.program);
      if (!mirrored[b] || mirrored[b]->status != 0) return Fail(build.program + " mirror");
      if (!warced[b] || warced[b]->status != 0) return Fail(build.program + " warc");
    }
    if (round == 0) continue;
    copies.push_back(copied->seconds);
    tars.push_back(packed->seconds);
    for (size_t b = 0; b < builds.size(); ++b) {
      builds[b].mirror_runs.Add(*mirrored[b], copied->seconds);
      builds[b].warc_runs.Add(*warced[b], packed->seconds);
    }
  }
  std::printf("%llu rounds, medians (spread: fastest to slowest):\n",
              static_cast<unsigned long long>(rounds));
  PrintLine("cp -r of the cache", copies, nullptr, "");
  PrintLine("tar czf of the cache", tars, nullptr, "");
  for (Build& build : builds) {
    const std::string who = build.program == ZEVEXPORT_PATH ? "" : " (--against)";
    PrintLine(("zevexport mirror" + who).c_str(), build.mirror_runs.seconds,
              &build.mirror_runs.ratios, "cp -r");
    PrintLine(("zevexport warc" + who).c_str(), build.warc_runs.seconds, &build.warc_runs.ratios,
              "tar czf");
  }
  std::printf("output: mirror %llu bytes, WARC file %llu bytes\n",
              static_cast<unsigned long long>(TreeBytes(builds[0].mirror)),
              static_cast<unsigned long long>(TreeBytes(builds[0].warc)));
  for (const Build& build : builds) {
    std::printf("peak memory%s: mirror %lld KiB, warc %lld KiB\n",
                build.program == ZEVEXPORT_PATH ? "" : " (--against)",
                static_cast<long long>(build.mirror_runs.rss_kib),
                static_cast<long long>(build.warc_runs.rss_kib));
  }
  if (builds.size() > 1) {
    // Paired in each round: the same reference, the same spell of the machine.
    std::vector<double> mirror_pairs, warc_pairs;
    for (size_t r = 0; r < builds[0].mirror_runs.seconds.size(); ++r) {
      mirror_pairs.push_back(builds[0].mirror_runs.seconds[r] / builds[1].mirror_runs.seconds[r]);
      warc_pairs.push_back(builds[0].warc_runs.seconds[r] / builds[1].warc_runs.seconds[r]);
    }
    auto pair_line = [](const char* name, const std::vector<double>& ratios) {
      std::printf("%s: this build / --against %.3f (%.3f to %.3f)\n", name,
                  zevro::bench::Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                  *std::max_element(ratios.begin(), ratios.end()));
    };
    pair_line("mirror", mirror_pairs);
    pair_line("warc", warc_pairs);
    const TreeComparison mirror = Compare(builds[0].mirror, builds[1].mirror, true);
    if (mirror.first_difference) {
      std::printf("mirror of --against: differs at %s\n", mirror.first_difference->c_str());
    } else {
      std::printf(
          "mirror of --against: the same, byte for byte, but for %llu copies of gzip bodies that "
          "this build decodes\n",
          static_cast<unsigned long long>(mirror.decoded));
    }
    std::printf("WARC file of --against: %s\n", Contents(builds[0].warc) == Contents(builds[1].warc)
                                                    ? "the same, byte for byte"
                                                    : "differs");
  }
  if (work_options.keep) {
    std::printf("kept: %s\n", work.c_str());
  } else {
    fs::remove_all(work, error);
  }
  return 0;
}
