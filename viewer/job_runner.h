// A command of zevexport (list, mirror, warc) run as a job behind a button:
// on a thread of its own, with a progress dialog whose Cancel stops it
// through the command's job hook (exporter/common/job_hook.h). What the
// command says on its standard error (damage, files it could not read or
// write) is gathered and shown in the window with the job's summary.
#ifndef ZEVRO_VIEWER_JOB_RUNNER_H_
#define ZEVRO_VIEWER_JOB_RUNNER_H_

#include <QString>
#include <functional>

#include "exporter/common/export_context.h"

class QWidget;

namespace zevro::viewer {

struct JobOutcome {
  int status = 0;    // the command's exit status (exit_status.h)
  QString messages;  // what it wrote on its standard error
  bool cancelled = false;
};

// Runs `command` with a context whose standard output is `out` (may be
// null: none), shows `label` in a progress dialog over `parent` until it
// ends, and returns what it gave. The window's events go on meanwhile.
JobOutcome RunJob(QWidget* parent, const QString& label, std::FILE* out,
                  const std::function<int(const exporter::ExportContext&)>& command);

}  // namespace zevro::viewer

#endif  // ZEVRO_VIEWER_JOB_RUNNER_H_
