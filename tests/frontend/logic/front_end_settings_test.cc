// The settings rules without widgets: loading at start-up, the probe, the
// stripping of trailing separators, the browser file test and the save
// while the file layer fails.
#include "frontend/logic/front_end_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/profile.h"
#include "tests/support/fault_env.h"
#include "tests/support/mem_env.h"
#include "tests/support/test_program_dir.h"

namespace zevro {
namespace {

// Loading leaves these placeholder texts in the cache and browser fields when the file gives no
// value for them. The result directory falls back to the program directory instead, so it has no
// prompt here.
constexpr char kCachePrompt[] = "Vul hier het pad van de cache in";
constexpr char kBrowserPrompt[] = "Vul hier het pad van NETSCAPE.EXE in";

// The part of module_path before its last slash is the program directory, where the settings file
// is placed.
struct LoadCase {
  const char* name;
  std::string module_path;
  std::optional<std::string> file;  // zevro.ini in the program directory
  bool read_only;
  FrontEndSettings expected;
};

// The flag `configured` follows the file, not its content: a writable file without a [Zevro]
// section still gives true, while a missing or read-only one gives false and the defaults.
TEST(LoadFrontEndSettingsTest, StartUpValues) {
  const std::string a80(80, 'a');
  // One slash and 99 letters make 100 characters, so a cut at 80 would show in the default result
  // directory.
  const std::string long_dir = "/" + std::string(99, 'p');  // 100 characters
  // clang-format off
  const LoadCase cases[] = {
      {"no file", "/prog/zevrowin", std::nullopt, false,
       {kCachePrompt, "/prog", kBrowserPrompt, false}},
      {"read-only file counts as missing", "/prog/zevrowin",
       "[Zevro]\r\nCache Directory=/c\r\n", true, {kCachePrompt, "/prog", kBrowserPrompt, false}},
      {"all keys", "/prog/zevrowin",
       "[Zevro]\r\nCache Directory=/c\r\nResult Directory=/r\r\nRun Netscape=/b/netscape\r\n",
       false, {"/c", "/r", "/b/netscape", true}},
      {"missing key keeps its default, empty value is empty", "/prog/zevrowin",
       "[Zevro]\r\nCache Directory=\r\n", false, {"", "/prog", kBrowserPrompt, true}},
      {"keys in any case", "/prog/zevrowin", "[ZEVRO]\r\nCACHE DIRECTORY=/c\r\nrun netscape=/b\r\n",
       false, {"/c", "/prog", "/b", true}},
      {"no section", "/prog/zevrowin", "[Other]\r\nCache Directory=/c\r\n", false,
       {kCachePrompt, "/prog", kBrowserPrompt, true}},
      {"values over 80 characters are used whole", "/prog/zevrowin",
       "[Zevro]\r\nCache Directory=" + a80 + "xyz\r\nRun Netscape=" + a80 + "b\r\n", false,
       {a80 + "xyz", "/prog", a80 + "b", true}},
      {"a long program directory stays whole as the default", long_dir + "/zevrowin",
       std::nullopt, false, {kCachePrompt, long_dir, kBrowserPrompt, false}},
  };
  // clang-format on
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemEnv env;
    // "/prog/zevrowin" gives "/prog".
    std::string dir = c.module_path.substr(0, c.module_path.rfind('/'));
    env.AddDirectory(dir);
    // Without a value no file is created at all, which differs from an empty file: only the latter
    // would count as present.
    if (c.file) env.SetFile(dir + "/zevro.ini", *c.file);
    if (c.read_only) env.SetReadOnly(dir + "/zevro.ini");
    FrontEndSettings s = LoadFrontEndSettings(env, c.module_path);
    EXPECT_EQ(s.cache_directory, c.expected.cache_directory);
    EXPECT_EQ(s.result_directory, c.expected.result_directory);
    EXPECT_EQ(s.browser_path, c.expected.browser_path);
    EXPECT_EQ(s.configured, c.expected.configured);
  }
}

// A separator at the end goes only while the text is longer than three characters. "ab//" has
// four, loses one and stops at "ab/"; "/a/" has three and stays as it is; "/x/cache///" loses all
// three.
TEST(StripTrailingBackslashesTest, StripsSeparatorsPastTheThirdCharacter) {
  // clang-format off
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},           {"/", "/"},           {"//", "//"},       {"/a/", "/a/"},
      {"ab//", "ab/"},    {"/ab/", "/ab"},      {"/x/cache//", "/x/cache"},
      {"/x/cache///", "/x/cache"}, {"/x/cache", "/x/cache"},
  };
  // clang-format on
  for (const auto& [in, out] : cases) {
    // The function changes its argument in place, so each case works on its own copy.
    std::string text = in;
    StripTrailingBackslashes(text);
    EXPECT_EQ(text, out) << in;
  }
}

// The probe creates a file named smurtz.iad in the directory and deletes it again, so a pass must
// leave nothing behind.
TEST(ProbeDirectoryTest, WritableDirectoryPassesAndKeepsNoProbe) {
  TestProgramDir dir;
  std::string target = dir.MakeDirectory("cache");
  EXPECT_TRUE(ProbeDirectory(PosixEnv(), target));
  EXPECT_FALSE(std::filesystem::exists(target + "/smurtz.iad"));
  // Probed as typed, with trailing separators.
  EXPECT_TRUE(ProbeDirectory(PosixEnv(), target + "//"));
  // Looking at the whole directory also catches a file left under some other name.
  EXPECT_TRUE(std::filesystem::is_empty(target));
}

// A plain file cannot hold the probe file, so it fails just as a missing directory does.
TEST(ProbeDirectoryTest, MissingDirectoryOrFileFails) {
  TestProgramDir dir;
  dir.Write("plain", "x");
  EXPECT_FALSE(ProbeDirectory(PosixEnv(), dir.dir() + "/missing"));
  EXPECT_FALSE(ProbeDirectory(PosixEnv(), dir.dir() + "/plain"));
}

// A probe file that is already there must neither fail the probe nor outlive it.
TEST(ProbeDirectoryTest, LeftoverProbeIsReplacedAndDeleted) {
  TestProgramDir dir;
  std::string target = dir.MakeDirectory("cache");
  dir.Write("cache/smurtz.iad", "left over");
  EXPECT_TRUE(ProbeDirectory(PosixEnv(), target));
  EXPECT_FALSE(std::filesystem::exists(target + "/smurtz.iad"));
}

// With a link under the probe's name, opening it for writing in the usual way would empty the file
// it points to. The link itself has to go and its target must keep its text.
TEST(ProbeDirectoryTest, ProbeNeverWritesThroughALink) {
  TestProgramDir dir;
  std::string target = dir.MakeDirectory("cache");
  dir.Write("precious", "keep me");
  std::filesystem::create_symlink(dir.path() / "precious", target + "/smurtz.iad");
  EXPECT_TRUE(ProbeDirectory(PosixEnv(), target));
  EXPECT_EQ(dir.Read("precious"), "keep me");
  // symlink_status looks at the link and not at its target, so even a dangling link would be
  // noticed here.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target + "/smurtz.iad")));
}

// A directory can be neither opened for writing nor unlinked as a file, so the probe fails and
// must leave it in place.
TEST(ProbeDirectoryTest, DirectoryUnderTheProbeNameFailsAndStays) {
  TestProgramDir dir;
  std::string target = dir.MakeDirectory("cache");
  dir.MakeDirectory("cache/smurtz.iad");
  EXPECT_FALSE(ProbeDirectory(PosixEnv(), target));
  EXPECT_TRUE(std::filesystem::is_directory(target + "/smurtz.iad"));
}

// The probe path is the typed text, a slash and the file name, so empty text gives "/smurtz.iad".
// The memory file system keeps the test away from the real root, and the log shows which path was
// opened.
TEST(ProbeDirectoryTest, EmptyTextProbesTheRootDirectory) {
  MemEnv mem;
  FaultEnv env(mem);
  EXPECT_TRUE(ProbeDirectory(env, ""));
  ASSERT_FALSE(env.log().empty());
  EXPECT_NE(std::find(env.log().begin(), env.log().end(), "open /smurtz.iad"), env.log().end());
  EXPECT_FALSE(mem.HasFile("/smurtz.iad"));
}

// An empty result means the path passes. Otherwise the message carries the path exactly as given,
// after a carriage return.
TEST(BrowserFileErrorTest, EmptyOrRunnableFilePasses) {
  TestProgramDir dir;
  dir.Write("runnable", "#!/bin/sh\n");
  chmod((dir.path() / "runnable").c_str(), 0755);
  dir.Write("not_runnable", "data");
  // Without any execute bit the file is not runnable even for root, so the case holds whoever runs
  // the tests.
  chmod((dir.path() / "not_runnable").c_str(), 0644);
  std::filesystem::create_symlink(dir.path() / "runnable", dir.path() / "link");
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {dir.dir() + "/runnable", true},
      {dir.dir() + "/link", true},
      {dir.dir() + "/not_runnable", false},
      {dir.dir() + "/missing", false},
      {dir.dir(), false},  // a directory
  };
  for (const auto& [path, passes] : cases) {
    SCOPED_TRACE(path);
    std::string error = BrowserFileError(path);
    EXPECT_EQ(error.empty(), passes);
    if (!passes) {
      EXPECT_EQ(error, "Bestand niet gevonden:\r" + path);
    }
  }
}

// The probe of a directory that exists but may not be written to. The
// runner may be root, who may write anywhere, so the helper runs as the
// user nobody (65534); where that cannot be done, on a read-only bind mount
// in a user namespace.
class UnwritableProbeTest : public testing::Test {
 protected:
  // The status stays -1 when the command could not be started or did not exit normally, which no
  // real exit status can equal.
  struct Result {
    int status = -1;
    std::string output;
  };

  // Error output is merged into the result, so the callers can search it for the helper's "uid="
  // line and also show why a tool refused to run.
  static Result RunShell(const std::string& command) {
    Result result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buf[256];
    while (fgets(buf, sizeof buf, pipe) != nullptr) result.output += buf;
    // pclose returns a wait status, not the exit code, so it has to be decoded before it is
    // compared with 0 or 1.
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }

  // The text must not hold a single quote itself, as that would end the quoting; the mount script
  // below therefore uses double quotes inside.
  static std::string Quote(const std::string& s) { return "'" + s + "'"; }
};

TEST_F(UnwritableProbeTest, UnwritableDirectoryFails) {
  TestProgramDir dir;
  // Another user must be able to pass through this directory to reach the two below it.
  ASSERT_EQ(chmod(dir.dir().c_str(), 0755), 0);
  std::string locked = dir.MakeDirectory("locked");
  std::string open = dir.MakeDirectory("open");
  ASSERT_EQ(chmod(locked.c_str(), 0755), 0);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  const std::string helper = ZEVRO_PROBE_HELPER;
  if (geteuid() != 0) {
    // Not root: taking the write permission away is enough.
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    EXPECT_FALSE(ProbeDirectory(PosixEnv(), locked));
    EXPECT_TRUE(ProbeDirectory(PosixEnv(), open));
    chmod(locked.c_str(), 0755);
    return;
  }

  // As nobody: the locked directory is root's, the open one anybody's.
  const std::string as_nobody =
      "setpriv --reuid=65534 --regid=65534 --clear-groups " + Quote(helper) + " ";
  Result probe = RunShell(as_nobody + Quote(locked));
  // The helper prints its user before it probes, so this text proves that it ran as nobody. The
  // exit status alone would not do, since a failing setpriv can also end with 1.
  if (probe.output.find("uid=65534") != std::string::npos) {
    EXPECT_EQ(probe.status, 1) << probe.output;
    // The same user must succeed in the open directory; otherwise the failure above might come
    // from the change of user and not from the permissions.
    Result control = RunShell(as_nobody + Quote(open));
    EXPECT_EQ(control.status, 0) << control.output;
    EXPECT_FALSE(std::filesystem::exists(open + "/smurtz.iad"));
    EXPECT_FALSE(std::filesystem::exists(locked + "/smurtz.iad"));
    return;
  }
  // On a read-only bind mount of the directory, in a namespace of our own.
  Result ro = RunShell("unshare -rm sh -c " +
                       Quote("mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && "
                             "exec \"$1\" \"$0\"") +
                       " " + Quote(locked) + " " + Quote(helper));
  // The script gets the directory as $0 and the helper as $1. Any user number will do here,
  // because the read-only mount and not the user is what must stop the write.
  if (ro.output.find("uid=") != std::string::npos) {
    EXPECT_EQ(ro.status, 1) << ro.output;
    EXPECT_TRUE(ProbeDirectory(PosixEnv(), locked)) << "the same directory is writable outside";
    return;
  }
  GTEST_SKIP() << "cannot run the probe as another user (setpriv: " << probe.output
               << ") nor on a read-only mount (unshare: " << ro.output << ")";
}

// A save from the settings dialog while the file layer fails: the file
// reads whole.
const char kOld[] =
    "; kept\r\n[Zevro]\r\nCache Directory=/old/cache\r\nResult Directory=/old/result\r\n"
    "Run Netscape=/old/browser\r\nShow type=0\r\nExtract Title=0\r\nShow local name=0\r\n";

// The old and new values differ for each key, so a value that was cut short or mixed up matches
// neither.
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
  // rfind with start position 0 can match only at the very beginning, so this checks that the
  // comment and section lines still open the file.
  EXPECT_EQ(text.rfind("; kept\r\n[Zevro]\r\n", 0), 0u);
  for (const KeyValues& k : kKeys) {
    // The key is spelled "Cache directory" here and "Cache Directory" in the text, so the lookup
    // has to ignore case.
    std::optional<std::string> value = ProfileLookup(text, "Zevro", k.key);
    ASSERT_TRUE(value.has_value()) << k.key;
    EXPECT_TRUE(*value == k.old_value || *value == k.new_value) << k.key << "=" << *value;
  }
}

// Every operation of a whole save from the settings dialog fails in turn.
TEST(SaveFrontEndSettingsTest, EveryFailedOperationOfASaveLeavesAReadableFile) {
  const SettingsForm form{"/new/cache", "/new/result", "/new/browser", 1, 1, 1};
  MemEnv probe_mem;
  probe_mem.AddDirectory("/prog");
  probe_mem.SetFile("/prog/zevro.ini", kOld);
  FaultEnv probe(probe_mem);
  FrontEndSettings settings;
  // A first save without faults only counts the operations, which sets the range of the loop
  // below.
  SaveFrontEndSettings(probe, "/prog/zevrowin", form, settings);
  // Guards against a loop that runs too few rounds, or none, and passes without testing anything.
  ASSERT_GE(probe.operations(), 6);
  for (int k = 1; k <= probe.operations(); ++k) {
    SCOPED_TRACE(k);
    // Each round starts from a fresh copy of the old file, so values saved in an earlier round
    // cannot hide a loss.
    MemEnv mem;
    mem.AddDirectory("/prog");
    mem.SetFile("/prog/zevro.ini", kOld);
    FaultEnv faulty(mem);
    faulty.FailOperation(k);
    FrontEndSettings state;
    SaveFrontEndSettings(faulty, "/prog/zevrowin", form, state);
    // Shows that the planned failure really took place in this round.
    EXPECT_FALSE(faulty.failed().empty());
    // A mix of old and new values is accepted: a save that fails halfway may have changed some
    // keys and not others.
    ExpectOldOrNew(mem.File("/prog/zevro.ini"));
    EXPECT_TRUE(state.configured);  // a failed write goes unnoticed, as it always did
  }
}

}  // namespace
}  // namespace zevro
