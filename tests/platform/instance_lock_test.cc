#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zevro {
namespace {

TEST(InstanceLockTest, SecondHolderSeesPreviousInstance) {
  InstanceLock first;
  EXPECT_FALSE(first.previous_instance());
  // A child process is another instance of the same executable.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    InstanceLock second;
    _exit(second.previous_instance() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zevro
