#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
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
      {"zevrowin", "/zevro.ini", "/zevro.ini"},
      {"", "/zevro.ini", "/zevro.ini"},
      {module(115), "/zevro.dat", "/" + std::string(114, 'd') + "/zevro.dat"},
      {module(116), "/zevro.dat", "/" + std::string(115, 'd') + "?"},
      {module(116), "", "/" + std::string(115, 'd') + "?"},
      // The buffer holds 127 characters: a longer path loses its tail first.
      {"/" + std::string(125, 'd') + "/x/zevrowin", "/zevro.ini", "/" + std::string(125, 'd') + "?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramFilePathFor(c.module, c.name), c.expected) << c.module.size();
  }
  EXPECT_TRUE(NamesNoFile(ProgramFilePathFor(module(116), "/zevro.ini")));
  EXPECT_FALSE(NamesNoFile("/opt/zevro/zevro.ini"));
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
  std::system(("rm -rf " + dir).c_str());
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
  EXPECT_EQ(lines, (std::vector<std::string>{"1 M0A", "2 M0B", "3 M0\nC", "",
                                             std::string(255, 'x'), "last"}));
}

}  // namespace
}  // namespace zevro
