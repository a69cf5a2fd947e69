// `zevexport warc CACHE_DIR OUT.warc.gz [--date ISO] [--quiet]`: the cache as a WARC
// 1.1 file for the replay tools of web archives. Records, each its own gzip
// member (gzip_members.h):
//   warcinfo   first: the program, the format, the cache, and the date of
//              the run (or of --date, so that two runs give the same file)
//   request    before the response of a POST record: its method, address
//              and stored POST headers (http_head.h)
//   response   one per live record whose cached file is there (a regular
//              file), in the cache index's order: WARC-Target-URI the
//              address as stored (bytes a URI cannot hold percent-encoded),
//              WARC-Date its last visit, else its last change, else the
//              warcinfo date; the rebuilt HTTP/1.0 head and the cached file
//              as the block; WARC-Block-Digest and WARC-Payload-Digest
//              (sha1_digest.h)
// Record ids are made from the cache index's SHA-1 and the record's place in
// it, so that the same cache gives the same ids. The file is written under a
// temporary name and put in place when whole (platform/output_tree.h).
// Exit statuses as in exit_status.h: 2 also when a cached file could not be
// read or a record has no address (such a record is left out, with a line on
// standard error), or the file could not be written.
#ifndef ZEVRO_EXPORTER_WARC_WARC_COMMAND_H_
#define ZEVRO_EXPORTER_WARC_WARC_COMMAND_H_

#include <cstdint>
#include <optional>
#include <string>

#include "exporter/common/export_context.h"
#include "exporter/common/run_summary.h"

namespace CLI {
class App;
}

namespace zevro::exporter {

struct WarcOptions {
  std::string cache_directory;
  std::string out_path;
  std::optional<int64_t> date;  // of the warcinfo record; the time of the run when absent
  bool quiet = false;  // no progress and no summary (the command line's; RunWarc ignores it)
};

// Writes the WARC file; returns the exit status. `summary`, when given,
// tells what was made.
int RunWarc(const WarcOptions& options, const ExportContext& context,
            RunSummary* summary = nullptr);

// Adds the subcommand "warc" to `app`; when it is given, it runs with
// `context` and leaves its exit status in `status`.
void AddWarcCommand(CLI::App& app, const ExportContext& context, int* status);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_WARC_WARC_COMMAND_H_
