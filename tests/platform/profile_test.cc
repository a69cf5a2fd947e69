#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>

#include "shared/settings.h"
#include "tests/support/as_user.h"
#include "tests/support/fault_env.h"
#include "tests/support/files.h"
#include "tests/support/mem_env.h"
#include "tests/support/temp_dir.h"

namespace zevro {
namespace {

// Section and key names match without regard to case or the blanks around them, and blanks around
// a value are dropped. An empty value is found as an empty string, while a line without an equals
// sign is no key at all.
TEST(ProfileTest, Lookup) {
  const std::string text =
      "; comment\r\n[Other]\r\nShow type=9\r\n[ zevro ]\r\nSHOW TYPE = 1 \r\n"
      "Cache directory=C:\\CACHE\r\nEmpty=\r\nnoequals\r\n[Zevro]\r\nLater=1\n";
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
    // clang-format off
  } cases[] = {
      {"Zevro", "Show type", "1"},  {"ZEVRO", "cache DIRECTORY", "C:\\CACHE"},
      {"Zevro", "Empty", ""},       {"Zevro", "Missing", std::nullopt},
      {"Other", "show type", "9"},  {"Nope", "Show type", std::nullopt},
      {"Zevro", "noequals", std::nullopt},
      {"Zevro", "Later", std::nullopt},  // only the first section of a name counts
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(ProfileLookup(text, c.section, c.key), c.value) << c.section << "/" << c.key;
  }
}

// Leading blanks are skipped and reading stops at the first character that is no digit, so "-1"
// gives 0. A number too large for an int is held at 2147483647.
TEST(ProfileTest, IntegerTakesLeadingDigits) {
  struct Case {
    const char* value;
    int integer;
    // clang-format off
  } cases[] = {{"1", 1},   {" 12abc", 12}, {"abc", 0},        {"", 0},
               {"-1", 0},  {"007", 7},     {"99999999999", 2147483647}};
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ProfileInteger(c.value), c.integer) << c.value;
}

// A found key keeps its place and its line ending, but takes the spelling the caller gave. A new
// key goes after the last line of the section that is not blank, ahead of the gap before the next
// section. A missing section is added at the end after an empty line.
TEST(ProfileTest, UpdateKeepsEveryOtherLine) {
  struct Case {
    std::string before, key, value, after;
  } cases[] = {
      {"", "Show type", "1", "[Zevro]\r\nShow type=1\r\n"},
      {"; mine\n[Other]\nx=1", "Show type", "0",
       "; mine\n[Other]\nx=1\r\n\r\n[Zevro]\r\nShow type=0\r\n"},
      {"[zevro]\nshow TYPE = 1 \n; keep\r\n", "Show type", "0", "[zevro]\nShow type=0\n; keep\r\n"},
      {"[Zevro]\r\nA=1\r\n\r\n[Other]\r\nB=2\r\n", "Show type", "1",
       "[Zevro]\r\nA=1\r\nShow type=1\r\n\r\n[Other]\r\nB=2\r\n"},
      {"[Zevro]\r\nRun Netscape=old", "Run Netscape", "/usr/bin/x",
       "[Zevro]\r\nRun Netscape=/usr/bin/x\r\n"},
      // A last line ended by a lone CR gets its LF, not a second CR.
      {"[Zevro]\r\nA=/c\r", "Show type", "1", "[Zevro]\r\nA=/c\r\nShow type=1\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProfileUpdate(c.before, "Zevro", c.key, c.value), c.after) << c.before;
  }
}

// A value is read with its edge blanks trimmed and one pair of enclosing
// quotes discarded, as the platform reads it; a value that this would change
// is written in double quotes, so that every value reads back as written.
TEST(ProfileTest, EveryValueReadsBackAsWritten) {
  struct Case {
    std::string value, line;
  } cases[] = {
      {"/c", "A=/c"},         {"", "A="},         {"/my cache ", "A=\"/my cache \""},
      {" /c", "A=\" /c\""},   {"\t", "A=\"\t\""}, {"\"/c\"", "A=\"\"/c\"\""},
      {"'/c'", "A=\"'/c'\""}, {"\"", "A=\""},     {"a\"b'", "A=a\"b'"},
  };
  for (const Case& c : cases) {
    const std::string text = ProfileUpdate("", "Zevro", "A", c.value);
    EXPECT_EQ(text, "[Zevro]\r\n" + c.line + "\r\n") << c.value;
    EXPECT_EQ(ProfileLookup(text, "Zevro", "A"), c.value) << c.value;
  }
  // Written by another tool, quoted or not.
  EXPECT_EQ(ProfileLookup("[Zevro]\nA = \"C:\\my cache\" \n", "Zevro", "A"), "C:\\my cache");
  EXPECT_EQ(ProfileLookup("[Zevro]\nA='1'\n", "Zevro", "A"), "1");
}

TEST(ProfileTest, FileFunctionsOverEnv) {
  MemEnv env;
  env.AddDirectory("/p");
  const std::string path = "/p/zevro.ini";
  EXPECT_EQ(GetPrivateProfileString(env, "Zevro", "Run Netscape", "dflt", path), "dflt");
  EXPECT_EQ(GetPrivateProfileInt(env, "Zevro", "Show type", 5, path), 5);
  EXPECT_TRUE(WritePrivateProfileString(env, "Zevro", "Cache Directory", "/c", path));
  EXPECT_TRUE(WritePrivateProfileString(env, "Zevro", "Show type", "1", path));
  EXPECT_EQ(env.File(path), "[Zevro]\r\nCache Directory=/c\r\nShow type=1\r\n");
  EXPECT_EQ(GetPrivateProfileString(env, "Zevro", "Cache directory", "x", path), "/c");
  EXPECT_EQ(GetPrivateProfileInt(env, "Zevro", "show type", 0, path), 1);
  EXPECT_EQ(GetPrivateProfileInt(env, "Zevro", "Missing", 3, path), 3);
  EXPECT_FALSE(WritePrivateProfileString(env, "Zevro", "A", "1", "/nodir/zevro.ini"));
  // No line holds a line break: such a value is not written at all.
  for (const char* value : {"/c\nShow type=0", "/c\r", "\n"}) {
    EXPECT_FALSE(WritePrivateProfileString(env, "Zevro", "Cache Directory", value, path));
  }
  EXPECT_EQ(env.File(path), "[Zevro]\r\nCache Directory=/c\r\nShow type=1\r\n");
}

// A file is read line by line, whatever its size; only a line longer than
// kMaxProfileLineBytes is skipped, as if it were not there, by the read
// from a file (in chunks of any size) and the read of a text alike. A write
// keeps such a line as it is.
TEST(ProfileTest, OnlyAnOverlongLineIsSkipped) {
  const std::string longest(kMaxProfileLineBytes - 2, 'v');  // "A=" and this: the longest line
  const std::string longer = longest + "v";
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::string> value;  // of A in [Zevro]
  } cases[] = {
      {"the longest line", "[Zevro]\r\nA=" + longest + "\r\n", longest},
      {"the longest line, last, with no line end", "[Zevro]\nA=" + longest, longest},
      {"a longer line", "[Zevro]\r\nA=" + longer + "\r\n", std::nullopt},
      {"a longer line, last", "[Zevro]\r\nA=" + longer, std::nullopt},
      {"a longer line with LF alone", "[Zevro]\nA=" + longer + "\nA=2\n", "2"},
      {"the line after a longer one", "[Zevro]\r\n;" + std::string(300000, ';') + "\r\nA=1\r\n",
       "1"},
      {"a longer header is no header",
       "[Zevro]\r\n[Other]" + std::string(kMaxProfileLineBytes, ' ') + "\r\nA=1\r\n", "1"},
      {"a longer header does not start the section",
       "[Zevro]" + std::string(kMaxProfileLineBytes, ' ') + "\r\nA=1\r\n", std::nullopt},
      {"keys after 3 MiB of others",
       "[Other]\r\n" + std::string(3 << 20, '\n') + "[Zevro]\r\nA=3\r\n", "3"},
  };
  MemEnv env;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ProfileLookup(c.text, "Zevro", "A"), c.value);
    env.SetFile("/zevro.ini", c.text);
    EXPECT_EQ(GetPrivateProfileString(env, "Zevro", "A", "none", "/zevro.ini"),
              c.value.value_or("none"));
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{4096}, size_t{65535}}) {
      if (chunk < 4096 && c.text.size() > 200000) continue;  // the same, only slower
      std::unique_ptr<ReadableFile> file =
          env.Open("/zevro.ini", OpenMode::kReadOnly, Links::kFollow);
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(ProfileLookup(*file, "Zevro", "A", chunk), c.value) << chunk;
    }
    // A write of another key keeps the longest line as it is, and a
    // skipped line names no key to replace.
    ASSERT_TRUE(WritePrivateProfileString(env, "Zevro", "B", "2", "/zevro.ini"));
    EXPECT_EQ(GetPrivateProfileString(env, "Zevro", "A", "none", "/zevro.ini"),
              c.value.value_or("none"));
    EXPECT_EQ(GetPrivateProfileInt(env, "Zevro", "B", 0, "/zevro.ini"), 2);
    std::string_view longest_line;
    for (size_t at = 0; at < c.text.size();) {
      const size_t end = std::min(c.text.find('\n', at), c.text.size());
      if (end - at > longest_line.size())
        longest_line = std::string_view(c.text).substr(at, end - at);
      at = end + 1;
    }
    EXPECT_NE(env.File("/zevro.ini").find(longest_line), std::string::npos);
  }
}

// A value ends at its first zero byte, as the platform reads a text, for
// every caller: read, written and as a default.
TEST(ProfileTest, ValueEndsAtItsFirstZeroByte) {
  MemEnv env;
  const std::string zero(1, '\0');
  env.SetFile("/zevro.ini", "[Zevro]\r\nResult directory=/home/u/precious.txt" + zero +
                                "/x\r\nShow type=1" + zero + "2\r\n");
  EXPECT_EQ(GetPrivateProfileString(env, "Zevro", "Result directory", "", "/zevro.ini"),
            "/home/u/precious.txt");
  // The path reader must cut at the zero byte as well, though it does not shorten long values.
  EXPECT_EQ(ReadPathSetting(env, "/zevro.ini", kResultDirectoryKey, ""), "/home/u/precious.txt");
  // Cut to "1" before the number is read, so the 2 after the zero byte plays no part.
  EXPECT_EQ(GetPrivateProfileInt(env, "Zevro", "Show type", 0, "/zevro.ini"), 1);
  EXPECT_EQ(GetPrivateProfileString(env, "Zevro", "Missing", "/d" + zero + "x", "/zevro.ini"),
            "/d");
  // The default is cut in the same way when the file itself is missing.
  EXPECT_EQ(GetPrivateProfileString(env, "Zevro", "Missing", "/d" + zero + "x", "/none.ini"), "/d");
  ASSERT_TRUE(WritePrivateProfileString(env, "Zevro", "Cache Directory", "/c" + zero + "/etc",
                                        "/zevro.ini"));
  EXPECT_EQ(env.File("/zevro.ini").find("Cache Directory=/c\r\n") != std::string::npos, true);
  // The part after the zero byte must not reach the file.
  EXPECT_EQ(env.File("/zevro.ini").find("/etc"), std::string::npos);
}

// Path values are used whole, from the file and as defaults alike: a path
// cut to 80 characters would name another directory.
TEST(ProfileTest, PathSettingsAreUsedWhole) {
  MemEnv env;
  env.SetFile("/zevro.ini", "[Zevro]\r\nCache directory=" + std::string(90, 'c') + "\r\n");
  EXPECT_EQ(ReadPathSetting(env, "/zevro.ini", kCacheDirectoryKey, "d"), std::string(90, 'c'));
  EXPECT_EQ(ReadPathSetting(env, "/zevro.ini", kResultDirectoryKey, std::string(85, 'r')),
            std::string(85, 'r'));
  EXPECT_EQ(ReadPathSetting(env, "/missing.ini", kResultDirectoryKey, std::string(85, 'r')),
            std::string(85, 'r'));
}

// A failed write leaves the old file whole, so that readers see the old
// values or the new ones, never a torn line.
TEST(ProfileTest, FailedWriteLeavesOldFile) {
  MemEnv mem;
  const std::string path = "/zevro.ini";
  mem.SetFile(path, "[Zevro]\r\nShow type=0\r\n");
  // Wraps mem, so the content can be read from mem afterwards without passing through the fault.
  FaultEnv faulty(mem);
  faulty.FailOperation(2);  // the read is operation 1, the replacing write 2
  EXPECT_FALSE(WritePrivateProfileString(faulty, "Zevro", "Show type", "1", path));
  EXPECT_EQ(mem.File(path), "[Zevro]\r\nShow type=0\r\n");
}

// Works on a real file in a temporary directory. temp_ must stay before dir_, which is initialised
// from it.
class PosixProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    // Open to everyone, so that the unprivileged user could replace a file here. A refused write
    // then comes from the mode of the file, not from that of the directory.
    chmod(dir_.c_str(), 0777);
    path_ = dir_ + "/zevro.ini";
  }
  std::string Read() { return ReadFile(path_); }
  TempDir temp_{"zevro-ini-"};
  const std::string dir_ = temp_.path();
  std::string path_;
};

TEST_F(PosixProfileTest, ReplacesAtomicallyAndKeepsMode) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // its mode changes.
  std::ofstream(path_, std::ios::binary) << "[Zevro]\r\nShow type=0\r\n";
  chmod(path_.c_str(), 0640);
  ASSERT_TRUE(WritePrivateProfileString(PosixEnv(), "Zevro", "Show type", "1", path_));
  EXPECT_EQ(Read(), "[Zevro]\r\nShow type=1\r\n");
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  // A replacing file starts with a mode of its own, so 0640 has to be carried over from the old
  // one.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // No temporary file is left behind.
  EXPECT_EQ(std::system(("test $(ls -A " + dir_ + " | wc -l) -eq 1").c_str()), 0);
}

TEST_F(PosixProfileTest, FileThatMayNotBeWrittenStaysUntouched) {
  std::ofstream(path_, std::ios::binary) << "[Zevro]\r\nShow type=0\r\n";
  // Read-only for everyone, its owner included. The directory would still allow a rename over it,
  // so the write has to respect the mode of the old file.
  chmod(path_.c_str(), 0444);
  // As an unprivileged user: root may write to any file.
  int wrote = RunAsUnprivileged([&] {
    return WritePrivateProfileString(PosixEnv(), "Zevro", "Show type", "1", path_) ? 1 : 0;
  });
  EXPECT_EQ(wrote, 0);
  EXPECT_EQ(Read(), "[Zevro]\r\nShow type=0\r\n");
}

}  // namespace
}  // namespace zevro
