// WinExec of the platform: starts another program and returns at once.
//
// The program and its arguments are separate parts all the way down: nothing
// is joined into a command line and nothing goes through a shell, so a path
// or an argument with spaces, quotes or ';' reaches the program as it is.
//
// The front end starts programs through a ProgramStarter, so that tests can
// put a fake in its place and record the starts.
#ifndef ZEVRO_PLATFORM_PROGRAM_START_H_
#define ZEVRO_PLATFORM_PROGRAM_START_H_

#include <cstdint>
#include <string>
#include <vector>

namespace zevro {

// How the started program's window is shown. Kept for the platform's call
// form; programs on Linux choose their own window state.
inline constexpr unsigned SW_SHOWNORMAL = 1;

// A launch result above this value means the program was started; a value
// below it is one of the start error codes (the value itself is not used).
inline constexpr uint16_t kLaunchErrorLimit = 32;

// Start error codes, as the launch-error messages know them.
inline constexpr uint16_t kLaunchOutOfResources = 0;
inline constexpr uint16_t kLaunchFileNotFound = 2;
inline constexpr uint16_t kLaunchPathNotFound = 3;
inline constexpr uint16_t kLaunchAccessDenied = 5;
inline constexpr uint16_t kLaunchOutOfMemory = 8;
inline constexpr uint16_t kLaunchNotExecutable = 11;

class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;

  // Starts `program` (a path; no search of PATH) with `arguments` as its
  // arguments after the program name, and returns without waiting for it.
  // Returns a value above kLaunchErrorLimit when the program runs, otherwise
  // a start error code below kLaunchErrorLimit.
  virtual uint16_t WinExec(const std::string& program, const std::vector<std::string>& arguments,
                           unsigned show) = 0;
};

// The real starter: posix_spawn, no shell, the started program in a session
// of its own with default signal handling and no file descriptor of ours but
// standard input, output and error. Its exit is collected by a thread of ours
// that waits for that one process only, so no zombie stays behind and no
// other child's exit status is taken. Lives for the whole process.
ProgramStarter& PosixProgramStarter();

// The start error code for a failure reported as `error` (an errno value).
// ENOENT counts as a missing file; the path check in WinExec turns it into a
// missing directory where the program's directory is absent. Never returns
// a value of kLaunchErrorLimit or above.
uint16_t LaunchErrorForErrno(int error);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_PROGRAM_START_H_
