// The pieces of the exporter benchmark: a real-library cache to list, and
// one run of the zevexport program on it, timed, with its peak memory.
#ifndef ZEVRO_BENCH_EXPORT_EXPORT_BENCH_H_
#define ZEVRO_BENCH_EXPORT_EXPORT_BENCH_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/harness/child_run.h"

namespace zevro::bench {

// Writes a used cache of `records` records (no cached files) through the
// real library into `directory`, with the zevdbcache program (so that this
// process stays small); the size of its fat.db, or nothing when that fails.
std::optional<uint64_t> MakeRealCache(const std::string& directory, uint64_t records);

// Seconds of reading `directory`/fat.db exactly in this process, every
// record decoded and its cached file looked up, nothing written; and the
// number of records.
struct ReadOnlyRun {
  double seconds = 0;
  uint64_t records = 0;
};
std::optional<ReadOnlyRun> TimeReadingAlone(const std::string& directory);

// Runs `zevexport args` with its output to /dev/null: its time, peak memory
// and exit status. `program` is the zevexport of this build, or another one
// to compare with.
std::optional<ChildResult> RunExporter(const std::vector<std::string>& args,
                                       const std::string& program = ZEVEXPORT_PATH);

}  // namespace zevro::bench

#endif  // ZEVRO_BENCH_EXPORT_EXPORT_BENCH_H_
