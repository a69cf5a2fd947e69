/*
 * Supplies the benchmarks with caches and timings. Caches are written through WriteDbCache and the
 * exporter runs as a child process, while the reading alone is timed in this process, through
 * ListCache and a visitor that only counts. Failures come back as an empty optional, which leaves
 * the message to the caller.
 */
#include "bench/export/export_bench.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/harness/db_cache.h"
#include "bench/harness/rounds.h"
#include "exporter/common/cache_listing.h"
#include "platform/env.h"

namespace zevro::bench {

namespace {

// zevexport and zevdbcache run in this directory with their output dropped.

// Takes each record as the list command does, as views, and drops it.
class DropRecords final : public exporter::ListingVisitor {
 public:
  void OnRecord(const exporter::ListedRecord& listed) override {
    ++records;
    bytes += listed.record.url.size();
  }
  // Counts as OnRecord does, so the totals hold whichever of the two is called for a record.
  bool OnRecordView(const exporter::ListedRecordView& listed) override {
    ++records;
    bytes += listed.record.url.size();
    return true;
  }
  void OnDamage(const cacheindex::Damage&) override {}
  uint64_t records = 0;
  uint64_t bytes = 0;
};

}  // namespace

std::optional<uint64_t> MakeRealCache(const std::string& directory, uint64_t records) {
  if (!WriteDbCache(directory, records, {"--no-files"})) return std::nullopt;
  std::error_code error;
  const uint64_t bytes = std::filesystem::file_size(directory + "/fat.db", error);
  if (error) return std::nullopt;
  return bytes;
}

std::optional<ReadOnlyRun> TimeReadingAlone(const std::string& directory) {
  DropRecords visitor;
  const auto start = Now();
  const exporter::ListingResult result =
      exporter::ListCache(PosixEnv(), directory, cacheindex::ReadOptions{}, visitor);
  const double seconds = SecondsSince(start);
  // Zero URL bytes count as a failure too, so an empty cache gives no figure.
  if (result.status != exporter::ListingStatus::kOk || visitor.bytes == 0) return std::nullopt;
  return ReadOnlyRun{seconds, visitor.records};
}

std::optional<ChildResult> RunExporter(const std::vector<std::string>& args,
                                       const std::string& program) {
  // The program goes first, as RunChild takes it and its arguments in one list.
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  return RunChild(words, kOutputDiscarded);
}

}  // namespace zevro::bench
