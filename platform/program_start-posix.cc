#include "platform/program_start.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace zevro {
namespace {

// The one table from a start failure to a start error code. Failures not in
// it count as the system being out of resources (0).
struct ErrnoCode {
  int error;
  uint16_t code;
};
// clang-format off
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, kLaunchFileNotFound},
    {ENOTDIR, kLaunchPathNotFound},
    {ENAMETOOLONG, kLaunchPathNotFound},
    {ELOOP, kLaunchPathNotFound},
    {EACCES, kLaunchAccessDenied},
    {EPERM, kLaunchAccessDenied},
    {ETXTBSY, kLaunchAccessDenied},
    {ENOMEM, kLaunchOutOfMemory},
    {E2BIG, kLaunchOutOfMemory},
    {ENOEXEC, kLaunchNotExecutable},
    {EISDIR, kLaunchNotExecutable},
    {ELIBBAD, kLaunchNotExecutable},
    {EINVAL, kLaunchNotExecutable},
    {EAGAIN, kLaunchOutOfResources},
    {EMFILE, kLaunchOutOfResources},
    {ENFILE, kLaunchOutOfResources},
};
// clang-format on

// The directory part of a program path: the text before its last '/', "/"
// for a name in the root, "." for a name without any '/'.
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Looks at the program file before the start, for the failures that the
// start itself would report less precisely: a missing directory (exec says
// ENOENT as for a missing file) and a directory or device (exec says EACCES).
std::optional<uint16_t> CheckProgramPath(const std::string& program) {
  if (program.empty()) return kLaunchFileNotFound;
  struct stat st;
  if (stat(program.c_str(), &st) != 0) {
    int error = errno;
    if (error == ENOENT && !IsDirectory(DirectoryOf(program))) return kLaunchPathNotFound;
    return LaunchErrorForErrno(error);
  }
  if (!S_ISREG(st.st_mode)) return kLaunchNotExecutable;
  return std::nullopt;
}

void WaitForExit(pid_t pid, int options) {
  int status = 0;
  while (waitpid(pid, &status, options) < 0 && errno == EINTR) {
  }
}

void* ReapOne(void* arg) {
  WaitForExit(static_cast<pid_t>(reinterpret_cast<intptr_t>(arg)), 0);
  return nullptr;
}

// Started programs whose reaper thread could not be made; collected without
// blocking at each later start.
std::mutex& UnreapedMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::vector<pid_t>& Unreaped() {
  static auto* pids = new std::vector<pid_t>;
  return *pids;
}

void CollectUnreaped() {
  std::lock_guard<std::mutex> lock(UnreapedMutex());
  std::vector<pid_t>& pids = Unreaped();
  std::erase_if(pids, [](pid_t pid) {
    int status = 0;
    pid_t r;
    do {
      r = waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    return r != 0;  // reaped, or no longer a child of ours
  });
}

// Collects the exit of `pid` as soon as it ends, from a detached thread that
// waits for that one process. The thread starts with every signal blocked,
// so it never runs a signal handler of the program.
void ReapWhenDone(pid_t pid) {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pthread_attr_t attr;
  bool started = false;
  if (pthread_attr_init(&attr) == 0) {
    pthread_t thread;
    started = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0 &&
              pthread_create(&thread, &attr, ReapOne,
                             reinterpret_cast<void*>(static_cast<intptr_t>(pid))) == 0;
    pthread_attr_destroy(&attr);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (!started) {
    std::lock_guard<std::mutex> lock(UnreapedMutex());
    Unreaped().push_back(pid);
  }
}

// A value above kLaunchErrorLimit that stands for the started process.
uint16_t HandleFor(pid_t pid) {
  constexpr long kHandles = 0xFFFF - kLaunchErrorLimit;
  return static_cast<uint16_t>(kLaunchErrorLimit + 1 + static_cast<long>(pid) % kHandles);
}

class PosixStarter final : public ProgramStarter {
 public:
  uint16_t WinExec(const std::string& program, const std::vector<std::string>& arguments,
                   unsigned /*show*/) override {
    CollectUnreaped();
    if (std::optional<uint16_t> failure = CheckProgramPath(program)) return *failure;

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return kLaunchOutOfMemory;
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return kLaunchOutOfMemory;
    }
    // Only standard input, output and error go to the program.
    int error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // A session of its own (the program outlives us and our terminal's
    // signals), an empty signal mask and default handling of every signal.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    if (error == 0) {
      error = posix_spawnattr_setflags(
          &attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    if (error == 0) error = posix_spawnattr_setsigmask(&attr, &none);
    if (error == 0) error = posix_spawnattr_setsigdefault(&attr, &all);
    pid_t pid = -1;
    // glibc reports a failed exec in the child as the result of posix_spawn.
    if (error == 0)
      error = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return LaunchErrorForErrno(error);

    ReapWhenDone(pid);
    return HandleFor(pid);
  }
};

}  // namespace

uint16_t LaunchErrorForErrno(int error) {
  for (const ErrnoCode& row : kErrnoCodes) {
    if (row.error == error) return row.code;
  }
  return kLaunchOutOfResources;
}

ProgramStarter& PosixProgramStarter() {
  static auto* starter = new PosixStarter;
  return *starter;
}

}  // namespace zevro
