#include "shared/program_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "tests/support/as_user.h"
#include "tests/support/temp_dir.h"

namespace zevro {
namespace {

TEST(ProgramFilePathTest, LocationRule) {
  // A directory part of `dir_length` characters: its separator is at that
  // index of the module path.
  auto module = [](size_t dir_length) {
    return std::string("/").append(dir_length - 1, 'd').append("/zevrowin");
  };
  // "/" and `count` times `c`: one component of a path. (Built by append:
  // GCC 12 at -O3 reports a false -Wrestrict for "/" + std::string(...).)
  auto part = [](char c, size_t count) { return std::string("/").append(count, c); };
  struct Case {
    std::string module;
    std::string name;
    std::string expected;
  } cases[] = {
      {"/opt/zevro/zevrowin", "/zevro.ini", "/opt/zevro/zevro.ini"},
      {"/opt/zevro/zevrowin", "", "/opt/zevro"},
      {"/zevrowin", "/zevro.ini", "/zevro.ini"},  // index 0 is never examined
      {"/zevrowin", "", ""},
      // An unknown or relative path names no file, never the root directory.
      {"zevrowin", "/zevro.ini", "?"},
      {"", "/zevro.ini", "?"},
      {"", "", "?"},
      {module(115), "/zevro.dat", part('d', 114) + "/zevro.dat"},
      {module(116), "/zevro.dat", part('d', 115) + "?"},
      {module(116), "", part('d', 115) + "?"},
      // The buffer holds 127 characters and a zero: a path that fits whole
      // works; a longer one names no file, not the directory of its first
      // 127 characters, an ancestor.
      {part('d', 100) + part('x', 25), "/zevro.ini", part('d', 100) + "/zevro.ini"},
      {part('d', 100) + part('x', 26), "/zevro.ini", part('d', 100) + "?"},
      {part('a', 60) + part('d', 69) + "/zevscan", "/zevro.ini",
       part('a', 60) + part('d', 69) + "?"},
      {part('d', 125) + "/x/zevrowin", "/zevro.ini", part('d', 125) + "/x?"},
  };
  for (const Case& c : cases) {
    const LocatedPath path = ProgramFilePathFor(c.module, c.name);
    EXPECT_EQ(path.text, c.expected) << c.module.size();
    // The text ends in "?" exactly when the path names no file.
    const bool names_file = c.expected.empty() || c.expected.back() != '?';
    EXPECT_EQ(path.file, names_file ? std::optional(c.expected) : std::nullopt) << c.module.size();
  }
  EXPECT_FALSE(ProgramFilePathFor(module(116), "/zevro.ini").file);
  EXPECT_EQ(ProgramFilePathFor("/opt/zevro/zevrowin", "/zevro.ini").file, "/opt/zevro/zevro.ini");
}

TEST(FileExistsTest, ReadAndWriteOpen) {
  const TempDir temp("zevro-exists-");
  ASSERT_FALSE(temp.path().empty());
  const std::string dir = temp.path();
  std::ofstream(dir + "/rw") << "x";
  std::ofstream(dir + "/ro") << "x";
  chmod((dir + "/ro").c_str(), 0444);
  chmod(dir.c_str(), 0755);
  Env& env = PosixEnv();
  EXPECT_TRUE(FileExists(env, ""));
  EXPECT_TRUE(FileExists(env, dir + "/rw"));
  EXPECT_TRUE(FileExists(env, dir + "/RW"));  // names are case-blind
  EXPECT_FALSE(FileExists(env, dir + "/missing"));
  EXPECT_FALSE(FileExists(env, dir));  // a directory is no file
  EXPECT_FALSE(FileExists(env, dir + "/missing/rw"));
  // A read-only file fails; checked as an unprivileged user, since root may
  // write to any file.
  EXPECT_EQ(RunAsUnprivileged([&] { return FileExists(PosixEnv(), dir + "/ro") ? 1 : 0; }), 0);
  // Root too: no write permission bit for anyone is the read-only attribute.
  EXPECT_FALSE(FileExists(env, dir + "/ro"));
}

// Only a regular file is a cache index, and a link is followed only within
// the cache directory; a failure of the system is told apart. It is only
// read, so one that may not be written is a cache index all the same.
TEST(CacheIndexTest, OnlyARegularFileInsideTheCacheDirectory) {
  const TempDir temp("zevro-cache-");
  ASSERT_FALSE(temp.path().empty());
  const std::string root = temp.path();
  const std::string cache = root + "/cache";
  mkdir(cache.c_str(), 0755);
  std::ofstream(cache + "/real.db") << "x";
  std::ofstream(cache + "/ro.db") << "x";
  chmod((cache + "/ro.db").c_str(), 0444);
  std::ofstream(root + "/secret.txt") << "x";
  symlink("real.db", (cache + "/inside.db").c_str());
  symlink("../secret.txt", (cache + "/outside.db").c_str());
  mkfifo((cache + "/fifo.db").c_str(), 0666);
  mkdir((cache + "/dir.db").c_str(), 0755);
  const std::pair<const char*, OpenError> cases[] = {
      {"real.db", OpenError::kNone},      {"inside.db", OpenError::kNone},
      {"outside.db", OpenError::kNoFile}, {"fifo.db", OpenError::kNoFile},
      {"ro.db", OpenError::kNone},        {"RO.DB", OpenError::kNone},
      {"dir.db", OpenError::kNoFile},     {"missing.db", OpenError::kNoFile},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(CacheIndexExists(PosixEnv(), cache + "/" + name), expected) << name;
    EXPECT_EQ(OpenCacheIndex(PosixEnv(), cache + "/" + name) != nullptr,
              expected == OpenError::kNone)
        << name;
  }
}

// Every byte value, alone and inside a name: control characters and
// \ / : * ? " < > | make no plain DOS file name, every other byte does.
TEST(PlainDosFileNameTest, EveryByte) {
  const std::string forbidden = "\\/:*?\"<>|";
  for (int value = 0; value < 256; ++value) {
    const char c = static_cast<char>(value);
    const bool allowed = value >= 0x20 && forbidden.find(c) == std::string::npos;
    EXPECT_EQ(IsPlainDosFileName(std::string(1, c)), allowed && c != '.') << value;
    EXPECT_EQ(IsPlainDosFileName(std::string("M0") + c + "AB.HTM"), allowed) << value;
  }
  for (const char* name : {"", ".", ".."}) EXPECT_FALSE(IsPlainDosFileName(name)) << name;
  EXPECT_TRUE(IsPlainDosFileName("..."));
}

}  // namespace
}  // namespace zevro
