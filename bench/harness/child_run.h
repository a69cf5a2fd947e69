// A program run as a child process, timed, with its peak memory. It is
// started with posix_spawn, not fork: a forked child's peak memory would
// count the pages of the benchmark itself.
#ifndef ZEVRO_BENCH_HARNESS_CHILD_RUN_H_
#define ZEVRO_BENCH_HARNESS_CHILD_RUN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zevro::bench {

// The child's wall time from the start to the collected exit, its
// processor time (user and system, from wait4), its peak resident memory
// (ru_maxrss) and its exit status (-1 when it did not exit).
struct ChildResult {
  double seconds = 0;
  double cpu_seconds = 0;
  int64_t max_rss_kib = 0;
  int status = -1;
};

struct ChildOptions {
  std::string directory;        // its working directory; empty: this one's
  bool discard_output = false;  // standard output to /dev/null
};

// A child in this working directory, its standard output discarded.
inline const ChildOptions kOutputDiscarded = {.directory = "", .discard_output = true};

// Runs argv[0] (a path) with the arguments argv[1...]; nothing when it
// cannot be started or waited for.
std::optional<ChildResult> RunChild(std::vector<std::string> argv,
                                    const ChildOptions& options = {});

}  // namespace zevro::bench

#endif  // ZEVRO_BENCH_HARNESS_CHILD_RUN_H_
