// `zevexport search CACHE_DIR WORD... [--format text|csv|json]`: the live
// records whose page holds every word, straight from the cache, in the
// cache index's order: the text of each page and text file (page_text.h),
// its words folded (word_folding.h), is read one record after another and
// nothing of it kept. One line per matching record on standard output: its
// address, local name, title and snippet (snippet.h), written as it is
// found:
//   text  the four fields separated by tabs, lines ended by LF; in a field
//         \ tab LF and CR are written \\ \t \n \r
//   csv   RFC 4180 with a header row, as zevexport list writes it
//   json  one JSON object per line: url, local_name, title (null when the
//         page has none) and snippet
// Exit statuses as in exit_status.h, and 3 when no record matched.
#ifndef ZEVRO_EXPORTER_SEARCH_SEARCH_COMMAND_H_
#define ZEVRO_EXPORTER_SEARCH_SEARCH_COMMAND_H_

#include <string>
#include <vector>

#include "exporter/common/export_context.h"

namespace CLI {
class App;
}

namespace zevro::exporter {

enum class SearchFormat { kText, kCsv, kJson };

struct SearchOptions {
  std::string cache_directory;
  std::vector<std::string> words;  // as given on the command line
  SearchFormat format = SearchFormat::kText;
};

// Runs the search; returns the exit status.
int RunSearch(const SearchOptions& options, const ExportContext& context);

// Adds the subcommand "search" to `app`; when it is given, it runs with
// `context` and leaves its exit status in `status`.
void AddSearchCommand(CLI::App& app, const ExportContext& context, int* status);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_SEARCH_SEARCH_COMMAND_H_
