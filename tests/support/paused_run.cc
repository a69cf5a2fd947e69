/*
 * Runs strace as a child process, with the program under it, and follows the run through strace's
 * log. The calls go in order: the constructor starts it, WaitForStop learns the program's process
 * id, Signal may then use that id, and Finish resumes the program and reaps strace. An id of -1
 * means there is nothing to signal or wait for.
 */
#include "tests/support/paused_run.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace zevro {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Nap() {
  struct timespec pause = {0, 5 * 1000 * 1000};
  nanosleep(&pause, nullptr);
}

}  // namespace

PausedRun::PausedRun(const std::string& directory, const std::string& command,
                     const std::string& file, int read, const std::string& stderr_path)
    : log_path_(stderr_path + ".strace") {
  // Each exec replaces the shell in place, so the id that fork returns becomes strace's own.
  const std::string line =
      "cd '" + directory +
      "' && exec env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 "
      "strace -f -qq -o '" +
      log_path_ + "' -e trace=pread64 -e inject=pread64:signal=STOP:when=" + std::to_string(read) +
      " -P '" + file + "' " + command + " 2>'" + stderr_path + "'";
  strace_ = fork();
  if (strace_ == 0) {
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
}

PausedRun::~PausedRun() {
  if (strace_ > 0) {
    // Killing strace need not end the program, so it is killed by its own id; SIGKILL also ends a
    // stopped process.
    if (program_ > 0) kill(program_, SIGKILL);
    kill(strace_, SIGKILL);
    waitpid(strace_, nullptr, 0);
  }
}

bool PausedRun::WaitForStop() {
  if (strace_ <= 0) return false;
  // strace writes "PID --- stopped by SIGSTOP ---" once the program stops.
  for (int i = 0; i < 12000; ++i) {
    if (waitpid(strace_, nullptr, WNOHANG) == strace_) {
      // The child is reaped now, so Finish and the destructor must not wait for it again.
      strace_ = -1;
      return false;
    }
    // The log is read from its start each round, so a line caught half written is simply matched
    // on a later one.
    std::istringstream log(ReadText(log_path_));
    std::string entry;
    while (std::getline(log, entry)) {
      if (entry.find("--- stopped by SIGSTOP ---") != std::string::npos) {
        // stol stops at the first non-digit: "4321 --- stopped" gives 4321.
        program_ = static_cast<pid_t>(std::stol(entry));
        return program_ > 0;
      }
    }
    Nap();
  }
  return false;
}

int PausedRun::Finish(int* signal) {
  if (strace_ <= 0) return -1;
  if (program_ > 0) kill(program_, SIGCONT);
  int status = 0;
  const pid_t ended = waitpid(strace_, &status, 0);
  strace_ = -1;
  program_ = -1;
  // strace ends by the signal that ended the program.
  if (signal != nullptr) *signal = ended > 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PausedRun::Signal(int signal) { return program_ > 0 && kill(program_, signal) == 0; }

}  // namespace zevro
