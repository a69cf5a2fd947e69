// Runs a built program that stops right after its n-th read of one file and
// waits there until the test lets it go on, so that a test can change files
// or start a second program at a known point of a run. The stop is made by
// strace, which sends the program SIGSTOP after that read (its leak checker
// cannot run under ptrace, so a sanitizer build runs without it).
#ifndef ZEVRO_TESTS_SUPPORT_PAUSED_RUN_H_
#define ZEVRO_TESTS_SUPPORT_PAUSED_RUN_H_

#include <sys/types.h>

#include <string>

namespace zevro {

class PausedRun {
 public:
  // Starts `command` (a program and its arguments, quoted for the shell)
  // from `directory` with no display, standard error into `stderr_path`,
  // stopping after read number `read` (1-based) of `file`.
  PausedRun(const std::string& directory, const std::string& command, const std::string& file,
            int read, const std::string& stderr_path);
  ~PausedRun();
  PausedRun(const PausedRun&) = delete;
  PausedRun& operator=(const PausedRun&) = delete;

  // Waits until the program has stopped; false when it ended without
  // stopping (a watchdog of a minute ends the wait too).
  bool WaitForStop();
  // Lets the program go on and returns its exit status (-1 when it did not
  // exit normally; then `*signal`, when given, is the signal that ended it).
  int Finish(int* signal = nullptr);
  // Sends `signal` to the stopped program (after WaitForStop); it takes
  // effect once the program goes on.
  bool Signal(int signal);

 private:
  std::string log_path_;  // strace's own output
  pid_t strace_ = -1;
  pid_t program_ = -1;
};

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_PAUSED_RUN_H_
