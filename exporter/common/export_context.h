// What a subcommand of zevexport works with: the file services, the
// standard streams of the run and, for a caller that runs it as a job, the
// hook that follows and stops it.
#ifndef ZEVRO_EXPORTER_COMMON_EXPORT_CONTEXT_H_
#define ZEVRO_EXPORTER_COMMON_EXPORT_CONTEXT_H_

#include <cstdio>

#include "exporter/common/job_hook.h"
#include "platform/env.h"

namespace zevro::exporter {

struct ExportContext {
  Env* env = nullptr;
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool err_is_terminal = false;  // progress is shown only then
  JobHook* hook = nullptr;       // none for the command line

  void Report(JobStage stage, uint64_t done, uint64_t total) const {
    if (hook != nullptr) hook->OnProgress(stage, done, total);
  }
  bool Cancelled() const { return hook != nullptr && hook->Cancelled(); }
};

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_EXPORT_CONTEXT_H_
