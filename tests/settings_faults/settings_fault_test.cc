#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "tests/support/fault_env.h"
#include "tests/support/mem_env.h"
#include "tests/support/program_dir.h"
#ifdef ZEVRO_HAVE_FRONTEND
#include "frontend/front_end_settings.h"
#endif

namespace zevro {
namespace {

namespace fs = std::filesystem;

const char kOld[] =
    "; kept\r\n[Zevro]\r\nCache Directory=/old/cache\r\nResult Directory=/old/result\r\n"
    "Run Netscape=/old/browser\r\nShow type=0\r\nExtract Title=0\r\nShow local name=0\r\n";

struct KeyValues {
  const char* key;
  const char* old_value;
  const char* new_value;
} const kKeys[] = {
    {"Cache directory", "/old/cache", "/new/cache"},
    {"Result directory", "/old/result", "/new/result"},
    {"Run Netscape", "/old/browser", "/new/browser"},
    {"Show type", "0", "1"},
    {"Extract Title", "0", "1"},
    {"Show local name", "0", "1"},
};

// The file reads whole: every key holds its old or its new value, and the
// other lines are still there.
void ExpectOldOrNew(const std::string& text) {
  EXPECT_EQ(text.rfind("; kept\r\n[Zevro]\r\n", 0), 0u);
  for (const KeyValues& k : kKeys) {
    std::optional<std::string> value = ProfileLookup(text, "Zevro", k.key);
    ASSERT_TRUE(value.has_value()) << k.key;
    EXPECT_TRUE(*value == k.old_value || *value == k.new_value) << k.key << "=" << *value;
  }
}

#ifdef ZEVRO_HAVE_FRONTEND
// Every operation of a whole save from the settings dialog fails in turn.
TEST(SettingsFaultTest, EveryFailedOperationOfASaveLeavesAReadableFile) {
  const SettingsForm form{"/new/cache", "/new/result", "/new/browser", 1, 1, 1};
  MemEnv probe_mem;
  probe_mem.AddDirectory("/prog");
  probe_mem.SetFile("/prog/zevro.ini", kOld);
  FaultEnv probe(probe_mem);
  FrontEndSettings settings;
  SaveFrontEndSettings(probe, "/prog/zevrowin", form, settings);
  ASSERT_GE(probe.operations(), 6);
  for (int k = 1; k <= probe.operations(); ++k) {
    SCOPED_TRACE(k);
    MemEnv mem;
    mem.AddDirectory("/prog");
    mem.SetFile("/prog/zevro.ini", kOld);
    FaultEnv faulty(mem);
    faulty.FailOperation(k);
    FrontEndSettings state;
    SaveFrontEndSettings(faulty, "/prog/zevrowin", form, state);
    EXPECT_FALSE(faulty.failed().empty());
    ExpectOldOrNew(mem.File("/prog/zevro.ini"));
    EXPECT_TRUE(state.configured);  // a failed write goes unnoticed, as it always did
  }
}
#endif

// Real faults under the real file layer: each failing call of one write,
// and the process killed in the middle of it.
TEST(SettingsFaultTest, RealFailuresNeverTearTheFile) {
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
