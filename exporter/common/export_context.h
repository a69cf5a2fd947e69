// What a subcommand of zevexport works with: the file services and the
// standard streams of the run.
#ifndef ZEVRO_EXPORTER_COMMON_EXPORT_CONTEXT_H_
#define ZEVRO_EXPORTER_COMMON_EXPORT_CONTEXT_H_

#include <cstdio>

#include "platform/env.h"

namespace zevro::exporter {

struct ExportContext {
  Env* env = nullptr;
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool err_is_terminal = false;  // progress is shown only then
};

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_EXPORT_CONTEXT_H_
