/*
 * Runs the box program as a child process, blocks until it has ended and turns its exit status
 * into a bool.
 */
#include "platform/box_program.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace zevro {

bool ShowBoxThroughProgram(const std::string& program, std::string_view text,
                           std::string_view caption, unsigned type) {
  if (program.empty()) return false;
  // Copies, because argv needs writable, zero-terminated strings and a string_view promises
  // neither.
  std::string caption_arg(caption), text_arg(text), type_arg = std::to_string(type);
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), caption_arg.data(),
                             text_arg.data(), type_arg.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  // A signal may interrupt the wait; trying again keeps the child from staying unreaped.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // WEXITSTATUS has a meaning only after a normal exit, hence WIFEXITED first.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace zevro
