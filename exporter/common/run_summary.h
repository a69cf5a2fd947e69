// What a run of `zevexport mirror` or `zevexport warc` made: told in one
// line on standard error at its end when that is a terminal (and --quiet is
// not given), and for a caller that shows it elsewhere, a window say.
#ifndef ZEVRO_EXPORTER_COMMON_RUN_SUMMARY_H_
#define ZEVRO_EXPORTER_COMMON_RUN_SUMMARY_H_

#include <cstdint>
#include <string>

#include "exporter/common/export_context.h"

namespace zevro::exporter {

struct RunSummary {
  uint64_t records = 0;          // live records read from the cache index
  uint64_t written = 0;          // copies of the mirror, or responses of the WARC file
  uint64_t pages_rewritten = 0;  // the mirror's pages whose links were pointed at the copies
  uint64_t damaged_pages = 0;    // pages of the cache index reported damaged
  std::string output;  // the mirror's index.html or the WARC file; empty when nothing was made
};

// "60 records, 45 copies, 20 pages rewritten, 0 damaged pages; the mirror:
// OUT_DIR/index.html", in the user's language.
std::string MirrorSummaryText(const RunSummary& summary);

// "60 records, 45 responses, 0 damaged pages; the WARC file: OUT".
std::string WarcSummaryText(const RunSummary& summary);

// Writes `text` as a line of zevexport's on standard error when that is a
// terminal and the run made something.
void PrintSummary(const ExportContext& context, const RunSummary& summary, const std::string& text);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_RUN_SUMMARY_H_
