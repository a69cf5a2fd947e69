// `zevexport list CACHE_DIR [--format csv|json|tsv] [--stale]`: one row per
// record of the cache index (columns in record_columns.h, formats in
// row_format.h) on standard output; a line per damaged part of the index on
// standard error; the exit statuses of exit_status.h.
#ifndef ZEVRO_EXPORTER_LIST_LIST_COMMAND_H_
#define ZEVRO_EXPORTER_LIST_LIST_COMMAND_H_

#include <string>

#include "exporter/common/export_context.h"
#include "exporter/list/row_format.h"

namespace CLI {
class App;
}

namespace zevro::exporter {

struct ListOptions {
  std::string cache_directory;
  RowFormat format = RowFormat::kCsv;
  bool stale = false;
  // Reads and writes on the calling thread alone, instead of reading on a
  // second thread (listing_pipeline.h); the same bytes come out.
  bool one_thread = false;
};

// Runs the listing; returns the exit status.
int RunList(const ListOptions& options, const ExportContext& context);

// Adds the subcommand "list" to `app`; when it is given, it runs with
// `context` and leaves its exit status in `status`.
void AddListCommand(CLI::App& app, const ExportContext& context, int* status);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_LIST_LIST_COMMAND_H_
