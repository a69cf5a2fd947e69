/*
 * Forks so that the switch of user ends with the child, and brings the check's result back as the
 * exit status.
 */
#include "tests/support/as_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zevro {

int RunAsUnprivileged(const std::function<int()>& check) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Groups go first: after setuid the process could no longer change them.
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobodyUid) != 0 || setuid(kNobodyUid) != 0)) {
      _exit(255);
    }
    _exit(check());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 255) {
    return -1;
  }
  return WEXITSTATUS(status);
}

}  // namespace zevro
