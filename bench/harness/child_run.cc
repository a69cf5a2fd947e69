/*
 * Starts a program, waits for it and turns the kernel's account of it into a result, the clock
 * running from just before the spawn until after the wait, so that start-up counts in the wall
 * time.
 */
#include "bench/harness/child_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/harness/rounds.h"

extern char** environ;

namespace zevro::bench {
namespace {

double Seconds(const struct timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

std::optional<ChildResult> RunChild(std::vector<std::string> argv, const ChildOptions& options) {
  if (argv.empty()) return std::nullopt;
  std::vector<char*> pointers;
  // posix_spawn takes mutable char pointers, so they point into this function's own copy of the
  // words, with a null to end the list.
  for (std::string& word : argv) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!options.directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
  }
  if (options.discard_output) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  const auto start = Now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
  ChildResult result;
  result.seconds = SecondsSince(start);
  result.cpu_seconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  result.max_rss_kib = usage.ru_maxrss;
  // Exit codes lie in 0 to 255, so -1 can only mean a child ended by a signal.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace zevro::bench
