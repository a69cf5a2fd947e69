#include "scanner/run_output.h"

#include "shared/index_file.h"

namespace zevro {

RunOutput::RunOutput(Env& env, const std::string& cache_directory, const ReportOptions& options)
    : env_(env),
      cached_files_(env, cache_directory, ListingRefresh()),
      titles_(cached_files_),
      writer_(options, *this,
              [this](std::string_view local_name) { return titles_.Title(local_name); }) {}

void RunOutput::OpenReport(const LocatedPath& path) {
  files_.Open(OutputFiles::kReport, path.file ? env_.Create(*path.file) : nullptr, path.text);
}

void RunOutput::OpenIndexFile(const LocatedPath& path) {
  files_.Open(OutputFiles::kIndexFile, path.file ? env_.Create(*path.file) : nullptr, path.text);
}

void RunOutput::Fail(const std::string& path) { files_.Fail(path); }

void RunOutput::OnBlock(uint64_t, size_t) { cached_files_.Refresh(); }

void RunOutput::OnIndexLine(uint64_t position, std::string_view local_name) {
  AppendIndexLine(position, local_name, &files_.BeginLine(OutputFiles::kIndexFile));
  files_.EndLine(OutputFiles::kIndexFile);
}

bool RunOutput::CachedFileExists(std::string_view local_name) {
  return cached_files_.Exists(local_name);
}

void RunOutput::OnReportEntry(const ReportEntry& entry) { writer_.WriteReportEntry(entry); }

}  // namespace zevro
