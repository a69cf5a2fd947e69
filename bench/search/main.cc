// search_bench: times the search of the removal (the folded URL, whole
// stored texts only) and the proof of the pairing found (the scan up to
// the position) over a synthetic cache index, for a URL near its end,
// against a plain sequential read() of the same file in blocks of the same
// size, in the same run.
//   search_bench [--mib N] [--repeats R] [--dir PARENT] [--keep]
#include <algorithm>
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
#include "frontend/logic/cache_search.h"
#include "frontend/logic/fold.h"
#include "frontend/logic/removal.h"
#include "platform/env.h"
#include "tools/cachegen/cache_builder.h"

namespace {

constexpr uint64_t kMiB = 1ULL << 20;
constexpr uint64_t kDefaultMiB = 256;
constexpr int kDefaultRepeats = 5;
constexpr uint64_t kRecordSpacing = 600;
// The searched URL stands this far before the end of the file.
constexpr uint64_t kTargetFromEnd = 64 * 1024;
constexpr double kTargetShare = 0.5;
constexpr std::string_view kTargetUrl = "http://www.target.example.nl/near/the/end/index.html";
constexpr std::string_view kTargetName = "M0TARGET.HTM";

int Fail(const char* what) {
  std::fprintf(stderr, "search_bench: %s failed\n", what);
  return 1;
}

// Writes `bytes` of cache index to `path`: a record about every 600 bytes
// with binary filler between, pages and images of a thousand hosts, and the
// target URL kTargetFromEnd before the end, once beforehand as the beginning
// of a longer URL that the search must pass over. Gives the target's 0-based
// offset.
std::optional<uint64_t> WriteCacheIndex(const std::string& path, uint64_t bytes) {
  auto writer = zevro::cachegen::CacheIndexWriter::CreateFile(path, 42);
  if (!writer) return std::nullopt;
  const uint64_t target_at = bytes - kTargetFromEnd;
  zevro::cachegen::Record record;
  uint64_t number = 0;
  for (;;) {
    ++number;
    const bool image = number % 3 == 0;
    record.local_name = zevro::cachegen::MakeLocalName(number, image ? "GIF" : "HTM");
    record.content_type = number % 17 == 0 ? "" : image ? "image/gif" : "text/html";
    record.url = "http://www.host" + std::to_string(number % 997) + ".example.nl/Dir" +
                 std::to_string(number % 13) + "/page" + std::to_string(number) +
                 (image ? ".gif" : ".html");
    if (number == 1000) record.url = std::string(kTargetUrl) + ".bak";
    const uint64_t size = zevro::cachegen::RecordSize(record);
    if (writer->offset() + size + kRecordSpacing >= target_at) break;
    writer->AddRecord(record);
    writer->AddFiller(kRecordSpacing - std::min(kRecordSpacing, size) / 2);
  }
  record.url = kTargetUrl;
  record.local_name = kTargetName;
  if (!writer->AddRecordWithUrlAt(record, target_at)) return std::nullopt;
  if (!writer->PadTo(bytes) || !writer->Finish()) return std::nullopt;
  return target_at;
}

// The search as the removal runs it: open, search from offset 1, close.
std::optional<double> TimeSearch(const std::string& path, zevro::CacheIndexSearch& search,
                                 int64_t expected_position) {
  const zevro::ShortString pattern = zevro::FoldText(zevro::ShortString(kTargetUrl));
  const auto start = zevro::bench::Now();
  auto file = zevro::PosixEnv().Open(path, zevro::OpenMode::kReadWrite);
  if (!file) return std::nullopt;
  const int64_t position =
      search.FindInCacheIndex(file.get(), 1, pattern, zevro::MatchEnd::kEndOfText);
  file.reset();
  const double seconds = zevro::bench::SecondsSince(start);
  if (!search.found() || position != expected_position) {
    std::fprintf(stderr, "search_bench: found %d at %lld, expected %lld\n", search.found(),
                 static_cast<long long>(position), static_cast<long long>(expected_position));
    return std::nullopt;
  }
  return seconds;
}

// The proof as the removal runs it before a deletion: the scan up to the
// position found pairs the line's local name with it.
std::optional<double> TimeProof(const std::string& path, int64_t position) {
  const auto start = zevro::bench::Now();
  auto file = zevro::PosixEnv().Open(path, zevro::OpenMode::kReadWrite);
  if (!file) return std::nullopt;
  const bool proven = zevro::ScanPairsAt(*file, position, zevro::ShortString(kTargetName));
  file.reset();
  const double seconds = zevro::bench::SecondsSince(start);
  if (!proven) {
    std::fputs("search_bench: the proof failed\n", stderr);
    return std::nullopt;
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t mib = kDefaultMiB;
  uint64_t repeats = kDefaultRepeats;
  zevro::bench::WorkOptions work_options;
  CLI::App app("The removal's search and its proof against a plain read", "search_bench");
  zevro::bench::AddCount(app, "--mib", &mib, "size of the cache index in MiB");
  zevro::bench::AddCount(app, "--repeats", &repeats, "rounds, each kind once per round");
  zevro::bench::AddWorkOptions(app, &work_options);
  if (const auto status = zevro::bench::ParseBenchOptions(app, argc, argv)) return *status;
  const bool keep = work_options.keep;
  std::error_code error;
  const auto made = zevro::bench::MakeWorkDirectory(work_options.parent, "zevsearchbench");
  if (!made) return Fail("mkdtemp");
  const std::string& work = *made;
  const std::string path = work + "/fat.db";
  const uint64_t bytes = mib * kMiB;
  const std::optional<uint64_t> target = WriteCacheIndex(path, bytes);
  if (!target) return Fail("writing the cache index");
  std::printf("cache index %s: %llu MiB, URL at offset %llu\n", path.c_str(),
              static_cast<unsigned long long>(mib), static_cast<unsigned long long>(*target));

  zevro::CacheIndexSearch search;
  zevro::CacheIndexSearch portable(zevro::SearchKernel::kPortable);
  // The first read brings the file into the page cache.
  if (!zevro::bench::TimePlainRead(path, zevro::kSearchBlockSize)) return Fail("warm-up read");
  const int64_t position = static_cast<int64_t>(*target + 1);
  auto runs = zevro::bench::RunRounds(
      repeats, {
                   [&] { return zevro::bench::TimePlainRead(path, zevro::kSearchBlockSize); },
                   [&] { return TimeSearch(path, search, position); },
                   [&] { return TimeSearch(path, portable, position); },
                   [&] { return TimeProof(path, position); },
               });
  if (!runs) return Fail("a measurement");
  std::vector<double>& reads = (*runs)[0];
  std::vector<double>& searches = (*runs)[1];
  std::vector<double>& portables = (*runs)[2];
  std::vector<double>& proofs = (*runs)[3];
  std::sort(reads.begin(), reads.end());
  std::sort(searches.begin(), searches.end());
  std::sort(portables.begin(), portables.end());
  std::sort(proofs.begin(), proofs.end());
  const double read_best = reads.front(), search_best = searches.front();
  const double read_median = zevro::bench::Median(reads);
  const double search_median = zevro::bench::Median(searches);
  std::printf("%-44s best %7.3f s %6.2f GB/s   median %7.3f s %6.2f GB/s\n",
              "plain read() in 10000-byte blocks", read_best, zevro::bench::GBps(bytes, read_best),
              read_median, zevro::bench::GBps(bytes, read_median));
  std::printf("%-44s best %7.3f s %6.2f GB/s   median %7.3f s %6.2f GB/s\n",
              "FindInCacheIndex (whole stored URL)", search_best,
              zevro::bench::GBps(bytes, search_best), search_median,
              zevro::bench::GBps(bytes, search_median));
  std::printf("%-44s best %7.3f s %6.2f GB/s   (%.1f%% of the plain read)\n",
              "  the same, portable kernel (no SSE2)", portables.front(),
              zevro::bench::GBps(bytes, portables.front()), 100 * read_best / portables.front());
  std::printf("%-44s best %7.3f s %6.2f GB/s   median %7.3f s (%.1f%% of the plain read)\n",
              "ScanPairsAt (the proof before a deletion)", proofs.front(),
              zevro::bench::GBps(bytes, proofs.front()), zevro::bench::Median(proofs),
              100 * read_best / proofs.front());
  const double share = read_best / search_best;
  std::printf("search / plain read: %.1f%% (best), %.1f%% (median)   target >= %.0f%%: %s\n",
              100 * share, 100 * read_median / search_median, 100 * kTargetShare,
              share >= kTargetShare ? "met" : "NOT met");
  if (!keep) std::filesystem::remove_all(work, error);
  return 0;
}
