// What a caller that runs a command as a job of its own (a desktop
// program's button, say) sees of the run and how it stops it: the command
// reports how far it is, and asks between two steps whether it should go
// on. Called on the thread that runs the command.
#ifndef ZEVRO_EXPORTER_COMMON_JOB_HOOK_H_
#define ZEVRO_EXPORTER_COMMON_JOB_HOOK_H_

#include <cstdint>

namespace zevro::exporter {

enum class JobStage {
  kReading,  // the pages of the cache index
  kWriting,  // the records or files of the output
};

class JobHook {
 public:
  virtual ~JobHook() = default;
  // `done` of `total` units of `stage`.
  virtual void OnProgress(JobStage /*stage*/, uint64_t /*done*/, uint64_t /*total*/) {}
  // True once the caller wants the run to end. The command then ends soon,
  // removes what it had begun to write, and returns kExitCancelled.
  virtual bool Cancelled() { return false; }
};

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_JOB_HOOK_H_
