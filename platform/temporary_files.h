// The temporary files of a run of zevexport: each is named
// ".zevexport-PID-N" (the process id of the run and a counter) and lies
// beside the place it is renamed onto when whole. The run's own are removed
// when it is ended by SIGINT, SIGTERM or SIGHUP, before the program ends by
// that same signal; those that a run ended otherwise (kill -9, a power cut)
// left behind are removed by a later run where it writes, but only regular
// files of that name owned by the user whose run is no longer alive.
#ifndef ZEVRO_PLATFORM_TEMPORARY_FILES_H_
#define ZEVRO_PLATFORM_TEMPORARY_FILES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zevro {

inline constexpr std::string_view kTemporaryPrefix = ".zevexport-";

// A new name of the pattern for this process.
std::string NewTemporaryName();

// The process id in a name of the pattern, or nullopt for any other name.
std::optional<int64_t> TemporaryNameProcess(std::string_view name);

// While it lives, the entry `name` of the open directory `directory` is
// removed when the process is ended by one of the signals (once
// RemoveTemporariesOnSignals has been called). Made before the file is
// created, so that no moment is left uncovered; the descriptor must stay
// open as long as the guard. Of these, at most kMaxGuarded live at once;
// beyond that a file is not guarded (and left to a later run).
class TemporaryGuard {
 public:
  static constexpr int kMaxGuarded = 32;

  TemporaryGuard(int directory, std::string_view name);
  ~TemporaryGuard() { Release(); }
  TemporaryGuard(const TemporaryGuard&) = delete;
  TemporaryGuard& operator=(const TemporaryGuard&) = delete;

  // The file no longer needs removing (it was renamed into place or
  // removed).
  void Release();

 private:
  int slot_ = -1;
};

// Installs the handlers of SIGINT, SIGTERM and SIGHUP, once per process: a
// signal that was ignored when the program started stays ignored.
void RemoveTemporariesOnSignals();

// True for the entry `name` of the open directory `directory` that a dead
// run left: a name of the pattern of another process that no longer
// exists, a regular file (not a link), owned by this user.
bool IsStaleTemporary(int directory, std::string_view name);

// Removes every stale temporary file of the open directory `directory`.
void RemoveStaleTemporaries(int directory);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_TEMPORARY_FILES_H_
