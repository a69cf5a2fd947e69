// The output side of a scanner run: takes what the scan hands on, in the
// scan's own thread, and writes the report and the index file under the
// rule of OutputFiles. Each line is formatted once, into a buffer that is
// handed to its file as it is.
#ifndef ZEVRO_SCANNER_RUN_OUTPUT_H_
#define ZEVRO_SCANNER_RUN_OUTPUT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "scanner/output_files.h"
#include "scanner/report.h"
#include "scanner/scan.h"
#include "scanner/title.h"
#include "shared/cached_files.h"
#include "shared/program_files.h"

namespace zevro {

class RunOutput final : public ScanListener, private LineSink {
 public:
  RunOutput(Env& env, const std::string& cache_directory, const ReportOptions& options);

  // Create the two files; a failed create is the run's failure, named by
  // the path's text. A path that names no file is not created and counts as
  // a failed create.
  void OpenReport(const LocatedPath& path);
  void OpenIndexFile(const LocatedPath& path);

  // A failed operation on another file (the cache index) at this point of
  // the run: no later line reaches either file.
  void Fail(const std::string& path);

  void WriteReportHeader(const LocalDate& today) { writer_.WriteReportHeader(today); }
  void WriteReportFooter() { writer_.WriteReportFooter(); }

  // Writes out both files and closes them.
  void Close() { files_.Close(); }

  bool failed() const { return files_.failed(); }
  // Whether the cache directory failed the look-ups (CachedFiles::failed).
  bool cached_files_failed() const { return cached_files_.failed(); }
  const std::string& failed_path() const { return files_.failed_path(); }

  // ScanListener.
  void OnBlock(uint64_t base, size_t bytes) override;
  void OnIndexLine(uint64_t position, std::string_view local_name) override;
  bool CachedFileExists(std::string_view local_name) override;
  void OnReportEntry(const ReportEntry& entry) override;

 private:
  // LineSink: a report line, made in the report's buffer.
  std::string& BeginLine() override { return files_.BeginLine(OutputFiles::kReport); }
  void EndLine() override { files_.EndLine(OutputFiles::kReport); }

  Env& env_;
  CachedFiles cached_files_;
  PageTitles titles_;
  OutputFiles files_;
  ReportWriter writer_;
};

}  // namespace zevro

#endif  // ZEVRO_SCANNER_RUN_OUTPUT_H_
