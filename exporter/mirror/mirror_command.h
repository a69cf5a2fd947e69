// `zevexport mirror CACHE_DIR OUT_DIR [--quiet]`: the cache as a site to
// browse from disk. Every live record whose cached file is there (a regular file) is
// copied to OUT_DIR/site/... (mirror_layout.h); the links of each HTML page
// are pointed at the copies (page_rewriter.h); OUT_DIR/index.html is the
// report of all live records (mirror_report.h). Nothing is written outside
// OUT_DIR, and nothing through a link in it (platform/output_tree.h).
// Exit statuses as in exit_status.h: 2 also when a cached file could not be
// read or a copy not written (a line each on standard error).
#ifndef ZEVRO_EXPORTER_MIRROR_MIRROR_COMMAND_H_
#define ZEVRO_EXPORTER_MIRROR_MIRROR_COMMAND_H_

#include <cstddef>
#include <string>
#include <vector>

#include "exporter/common/export_context.h"
#include "exporter/common/live_records.h"
#include "exporter/common/run_summary.h"
#include "exporter/mirror/mirror_layout.h"

namespace CLI {
class App;
}

namespace zevro::exporter {

struct MirrorOptions {
  std::string cache_directory;
  std::string out_directory;
  bool quiet = false;  // no progress and no summary (the command line's; RunMirror ignores it)
};

// What a mirror of `live` holds: the records that get a copy (their places
// in live.records, in order) and where each copy lies (layout.PlaceOf(k) for
// copies[k]).
struct MirrorPlan {
  std::vector<size_t> copies;
  MirrorLayout layout;
};
MirrorPlan PlanMirror(const LiveRecords& live);

// Makes the mirror; returns the exit status. `summary`, when given, tells
// what was made.
int RunMirror(const MirrorOptions& options, const ExportContext& context,
              RunSummary* summary = nullptr);

// Adds the subcommand "mirror" to `app`; when it is given, it runs with
// `context` and leaves its exit status in `status`.
void AddMirrorCommand(CLI::App& app, const ExportContext& context, int* status);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_MIRROR_MIRROR_COMMAND_H_
