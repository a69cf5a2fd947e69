#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "shared/index_file.h"
#include "shared/program_files.h"
#include "shared/short_string.h"
#include "tests/support/as_user.h"

namespace zevro {
namespace {

TEST(ShortStringTest, KeepsFirst255OnEveryAssignmentAndConcatenation) {
  ShortString s(std::string(300, 'a'));
  EXPECT_EQ(s.size(), 255u);
  s = std::string(254, 'b');
  s += "cd";
  EXPECT_EQ(s.str(), std::string(254, 'b') + "c");
  ShortString t = ShortString("x") + std::string(400, 'y');
  EXPECT_EQ(t.size(), 255u);
  EXPECT_EQ(t.at(0), 'x');
}

TEST(ProgramFilePathTest, LocationRule) {
  // A directory part of `dir_length` characters: its separator is at that
  // index of the module path.
  auto module = [](size_t dir_length) {
    return std::string("/").append(dir_length - 1, 'd').append("/zevrowin");
  };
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
      {module(115), "/zevro.dat", "/" + std::string(114, 'd') + "/zevro.dat"},
      {module(116), "/zevro.dat", "/" + std::string(115, 'd') + "?"},
      {module(116), "", "/" + std::string(115, 'd') + "?"},
      // The buffer holds 127 characters and a zero: a path that fits whole
      // works; a longer one names no file, not the directory of its first
      // 127 characters, an ancestor.
      {"/" + std::string(100, 'd') + "/" + std::string(25, 'x'), "/zevro.ini",
       "/" + std::string(100, 'd') + "/zevro.ini"},
      {"/" + std::string(100, 'd') + "/" + std::string(26, 'x'), "/zevro.ini",
       "/" + std::string(100, 'd') + "?"},
      {"/" + std::string(60, 'a') + "/" + std::string(69, 'd') + "/zevscan", "/zevro.ini",
       "/" + std::string(60, 'a') + "/" + std::string(69, 'd') + "?"},
      {"/" + std::string(125, 'd') + "/x/zevrowin", "/zevro.ini",
       "/" + std::string(125, 'd') + "/x?"},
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
  char tmpl[] = "/tmp/zevro-exists-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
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
  std::system(("rm -rf " + dir).c_str());
}

// Only a regular file is a cache index, and a link is followed only within
// the cache directory; a failure of the system is told apart.
TEST(CacheIndexTest, OnlyARegularFileInsideTheCacheDirectory) {
  char tmpl[] = "/tmp/zevro-cache-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string root = tmpl;
  const std::string cache = root + "/cache";
  mkdir(cache.c_str(), 0755);
  std::ofstream(cache + "/real.db") << "x";
  std::ofstream(cache + "/ro.db") << "x";
  chmod((cache + "/ro.db").c_str(), 0444);
  std::ofstream(root + "/secret.txt") << "x";
  symlink("real.db", (cache + "/inside.db").c_str());
  symlink("../secret.txt", (cache + "/outside.db").c_str());
  mkfifo((cache + "/fifo.db").c_str(), 0666);
  const std::pair<const char*, OpenError> cases[] = {
      {"real.db", OpenError::kNone},      {"inside.db", OpenError::kNone},
      {"outside.db", OpenError::kNoFile}, {"fifo.db", OpenError::kNoFile},
      {"ro.db", OpenError::kNoFile},      {"missing.db", OpenError::kNoFile},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(CacheIndexExists(PosixEnv(), cache + "/" + name), expected) << name;
    EXPECT_EQ(OpenCacheIndex(PosixEnv(), cache + "/" + name) != nullptr,
              expected == OpenError::kNone)
        << name;
  }
  std::system(("rm -rf " + root).c_str());
}

TEST(IndexFileTest, FormatKeepsOneLinePerUrl) {
  EXPECT_EQ(FormatIndexLine(12, "M0ABC.HTM"), "12 M0ABC.HTM\r\n");
  EXPECT_EQ(FormatIndexLine(5000000000u, "M0X"), "5000000000 M0X\r\n");
  EXPECT_EQ(FormatIndexLine(1, "M0\r\nA\rB"), "1 M0??A?B\r\n");
}

TEST(IndexFileTest, ParseLine) {
  struct Case {
    std::string line;
    int32_t number;
    std::string local_name;
  } cases[] = {
      {"12 M0ABC.HTM", 12, "M0ABC.HTM"},
      {"12 M0 A B", 12, "M0 A B"},
      {"M0ABC.HTM", 0, "M0ABC.HTM"},
      {" M0A", 0, "M0A"},
      {"+7 M0A", 7, "M0A"},
      {"-7 M0A", -7, "M0A"},
      {"1x M0A", 0, "M0A"},
      {"2147483647 M0A", 2147483647, "M0A"},
      {"2147483648 M0A", 0, "M0A"},
      {"-2147483648 M0A", -2147483647 - 1, "M0A"},
      {"99999999999999999999 M0A", 0, "M0A"},
      {"- M0A", 0, "M0A"},
  };
  for (const Case& c : cases) {
    IndexLine line = ParseIndexLine(c.line);
    EXPECT_EQ(line.number, c.number) << c.line;
    EXPECT_EQ(line.local_name.str(), c.local_name) << c.line;
  }
}

TEST(IndexFileTest, ReaderSplitsAtCarriageReturns) {
  std::string text = "1 M0A\r\n2 M0B\r3 M0\nC\r\n\r\n" + std::string(300, 'x') + "\r\nlast";
  IndexFileReader reader(text);
  std::vector<std::string> lines;
  ShortString line;
  while (reader.Next(&line)) lines.push_back(line.str());
  EXPECT_EQ(lines, (std::vector<std::string>{"1 M0A", "2 M0B", "3 M0\nC", "", std::string(255, 'x'),
                                             "last"}));
}

}  // namespace
}  // namespace zevro
