#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/as_user.h"
#include "tests/support/temp_dir.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

// The result of `check` in a child process, another instance.
int InChild(const std::function<bool()>& check) {
  pid_t pid = fork();
  if (pid == 0) _exit(check() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ + "/a");
    fs::create_directories(root_ + "/b");
  }
  void TearDown() override { chmod((root_ + "/a").c_str(), 0755); }
  TempDir temp_{"zevro-lock-"};
  const std::string root_ = temp_.path();
};

TEST_F(InstanceLockTest, SecondHolderFromTheSameDirectorySeesPreviousInstance) {
  InstanceLock first(root_ + "/a/zevscan");
  EXPECT_FALSE(first.previous_instance());
  // Another process from the same directory, under any name there, is a
  // second instance; one from another directory is not.
  EXPECT_EQ(InChild([&] { return InstanceLock(root_ + "/a/zevscan").previous_instance(); }), 0);
  EXPECT_EQ(InChild([&] { return InstanceLock(root_ + "/a/other").previous_instance(); }), 0);
  EXPECT_EQ(InChild([&] { return !InstanceLock(root_ + "/b/zevscan").previous_instance(); }), 0);
}

// An executable the user may not read (mode 0711) still gives the lock; a
// lock that cannot be had at all counts as another instance, never as none.
TEST_F(InstanceLockTest, NoLockToHaveCountsAsPreviousInstance) {
  const std::string program = root_ + "/a/zevscan";
  ASSERT_EQ(system(("cp /bin/true '" + program + "' && chmod 0711 '" + program + "'").c_str()), 0);
  chmod(root_.c_str(), 0755);
  EXPECT_EQ(RunAsUnprivileged([&] { return InstanceLock(program).previous_instance() ? 1 : 0; }),
            0);
  const struct {
    const char* name;
    std::string module_path;
  } cases[] = {
      {"unknown path", ""},
      {"relative path", "a/zevscan"},
      {"missing directory", root_ + "/missing/zevscan"},
      {"directory that may not be read", program},
  };
  // A relative path is refused as such, also from where it names a
  // directory that could be locked.
  EXPECT_EQ(InChild([&] {
              return chdir(root_.c_str()) == 0 && InstanceLock("a/zevscan").previous_instance();
            }),
            0);
  chmod((root_ + "/a").c_str(), 0311);
  for (const auto& c : cases) {
    EXPECT_EQ(RunAsUnprivileged([&] { return InstanceLock(c.module_path).previous_instance(); }), 1)
        << c.name;
  }
}

}  // namespace
}  // namespace zevro
