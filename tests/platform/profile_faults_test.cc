// Real faults while a settings file is written: each failing system call of
// one write, injected under strace into a program that makes it, the
// process killed in the middle, and a full file system.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "tests/support/files.h"
#include "tests/support/program_dir.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

const char kOld[] =
    "; kept\r\n[Zevro]\r\nCache Directory=/old/cache\r\nResult Directory=/old/result\r\n"
    "Run Netscape=/old/browser\r\nShow type=0\r\nExtract Title=0\r\nShow local name=0\r\n";

// Real faults under the real file layer: each failing call of one write,
// and the process killed in the middle of it.
TEST(ProfileFaultTest, RealFailuresNeverTearTheFile) {
  TempProgramDir dir(PROFILE_WRITE_PATH);
  const fs::path ini = dir.program_dir() / "zevro.ini";
  // The calls are counted for the whole process. A sanitizer runtime
  // writes to descriptors of its own, so there only the calls that it never
  // makes are failed; the full file system below covers failing writes.
  const std::vector<std::string> injects = {
#if !defined(__SANITIZE_ADDRESS__)
    "write:error=ENOSPC:when=1",
    "write:signal=KILL:when=1",
#endif
    "fsync:error=EIO:when=1",
    "rename:error=EIO:when=1",
  };
  const std::string args =
      std::string("'").append(ini.string()).append("' 'Cache Directory' /new/cache");
  for (const std::string& inject : injects) {
    SCOPED_TRACE(inject);
    WriteFile(ini, kOld);
    const std::string call = inject.substr(0, inject.find(':'));
    int status =
        dir.Run(args, "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace=" + call +
                          " -e inject=" + inject);
    EXPECT_NE(status, 0);  // the failure is reported
    EXPECT_EQ(ReadFile(ini), kOld);
  }
  // A file system with no room for the new file.
  const fs::path small = dir.root() / "small";
  fs::create_directories(small);
  const std::string script = "mount -t tmpfs -o size=4k zevro '" + small.string() +
                             "' || exit 99; printf '" + std::string("%s") + "' \"$1\" > '" +
                             (small / "zevro.ini").string() + "'; '" + dir.program().string() +
                             "' '" + (small / "zevro.ini").string() + "' 'Cache Directory' " +
                             std::string(3000, 'x') + "; s=$?; cp '" +
                             (small / "zevro.ini").string() + "' '" + ini.string() + "'; exit $s";
  WriteFile(dir.root() / "full.sh", script);
  int status = std::system(("unshare -rm sh '" + (dir.root() / "full.sh").string() + "' '" +
                            std::string(kOld) + "' 2>/dev/null")
                               .c_str());
  if (WEXITSTATUS(status) != 99) {
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFile(ini), kOld);
  }

  // And without a fault the value arrives.
  WriteFile(ini, kOld);
  EXPECT_EQ(dir.Run(args), 0);
  EXPECT_EQ(ProfileLookup(ReadFile(ini), "Zevro", "Cache directory"), "/new/cache");
}

}  // namespace
}  // namespace zevro
