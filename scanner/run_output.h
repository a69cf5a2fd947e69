// The output side of a scanner run: takes what the scan hands on, in the
// scanning thread, and writes the report and the index file.
//
// Three steps, each of which can run in a thread of its own so that they
// overlap: the scan (the caller's thread) passes on each URL as it is found;
// the line maker checks the cached files of the report entries, formats the
// index-file and report lines and reads the titles; the writer hands the
// lines to the two files under the rule of OutputFiles. Records pass between the steps in
// whole buffers, in the order the scan found them, so the files receive
// every line in the run's order whichever thread writes it.
#ifndef ZEVRO_SCANNER_RUN_OUTPUT_H_
#define ZEVRO_SCANNER_RUN_OUTPUT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "scanner/cached_files.h"
#include "scanner/output_files.h"
#include "scanner/pipe.h"
#include "scanner/report.h"
#include "scanner/scan.h"
#include "shared/program_files.h"

namespace zevro {

// When the line maker and the writer get threads of their own.
enum class OutputThreads {
  kNever,      // everything runs in the scanning thread
  kWhenLarge,  // once the cache index proves longer than one block
  kAlways,     // from the first block on
};

class RunOutput final : public ScanListener {
 public:
  RunOutput(Env& env, const std::string& cache_directory, const ReportOptions& options,
            OutputThreads threads);
  ~RunOutput() override;

  // Create the two files; a failed create is the run's failure, named by
  // the path's text. A path that names no file is not created and counts as
  // a failed create.
  void OpenReport(const LocatedPath& path);
  void OpenIndexFile(const LocatedPath& path);

  // A failed operation on another file (the cache index) at this point of
  // the run: no later line reaches either file.
  void Fail(const std::string& path);

  void WriteReportHeader(const LocalDate& today);
  void WriteReportFooter();

  // The cache index as the scan is to read it: after each read the cache
  // directory's time is noted for the cached-file check, in the thread that
  // reads. Lives no longer than this.
  std::unique_ptr<ReadableFile> WatchReads(ReadableFile& cache_index);

  // Waits until every line is written, then closes both files.
  void Close();

  bool failed() const { return files_.failed(); }
  const std::string& failed_path() const { return files_.failed_path(); }

  // ScanListener, in the scanning thread.
  void OnIndexLine(uint64_t position, const ShortString& local_name) override;
  bool CachedFileExists(const ShortString& local_name) override;
  void OnReportEntry(const ReportEntry& entry) override;
  void OnBlock(uint64_t base, size_t bytes) override;
  void OnIndexLineText(uint64_t position, std::string_view local_name) override;
  bool CachedFileExistsText(std::string_view local_name) override;
  void OnReportEntryText(std::string_view local_name, std::string_view content_type,
                         std::string_view url) override;

 private:
  class LineMaker;

  // The writer's step: one buffer of lines.
  void WriteLines(std::string_view records);
  void StartThreads();

  Env& env_;
  OutputThreads threads_;
  CachedFiles cached_files_;
  OutputFiles files_;
  Pipe to_writer_;
  std::unique_ptr<LineMaker> line_maker_;
  Pipe to_line_maker_;
};

}  // namespace zevro

#endif  // ZEVRO_SCANNER_RUN_OUTPUT_H_
