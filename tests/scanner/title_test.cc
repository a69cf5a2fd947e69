/*
 * Checks title extraction first on bytes in memory, then through the POSIX environment on real
 * files. The first test pads its pages, because the result depends on the exact page size. The
 * second keeps the page the same and varies the directory entry, expecting an empty title from an
 * entry that yields no page.
 */
#include "scanner/title.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace zevro {
namespace {

ShortString Title(const std::string& page) {
  return ExtractPageTitle(reinterpret_cast<const unsigned char*>(page.data()), page.size());
}

// Only lengthens: without the max, resize would cut a longer page. The filler holds no "<", so it
// cannot end a title.
std::string Pad(std::string page, size_t size) {
  page.resize(std::max(size, page.size()), '.');
  return page;
}

// A tag counts only if it starts more than 50 bytes before the end: of 500 bytes, offset 449 still
// gives "Laat", offset 450 gives nothing.
TEST(TitleTest, Extraction) {
  struct Case {
    std::string page;
    std::string title;
  } cases[] = {
      {Pad("<HTML><HEAD><TITLE>Mijn pagina</TITLE></HEAD>", 100), "Mijn pagina"},
      {Pad("<html><head><title>Mijn\r\npagina</title>", 100), "Mijn  pagina"},
      {Pad("<Title >Spatie</Title>", 100), ">Spatie"},
      {Pad("<TITLES>Langer</TITLES>", 100), ">Langer"},  // one byte skipped, whatever it is
      {Pad("<title>Eerste</title><title>Tweede</title>", 100), "Eerste"},
      {Pad("<title>A &amp; B  </title>", 100), "A &amp; B  "},
      {Pad("<title>", 100), std::string(93, '.')},  // runs to the end of the bytes
      {"<title>x</title>", ""},                     // 50 bytes or fewer
      {Pad("<title>x</title>", 51), "x"},           // 51 bytes: position 1 only
      {Pad(".<title>x</title>", 51), ""},
      {Pad(std::string(449, ' ') + "<title>Laat</title>", 500), "Laat"},
      {Pad(std::string(450, ' ') + "<title>Te laat</title>", 500), ""},
      {Pad("<title>" + std::string(300, 't') + "</title>", 500), std::string(255, 't')},
      {Pad("<TITEL>Nee</TITEL>", 100), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Title(c.page).str(), c.title) << c.page.substr(0, 40);
}

class ReadPageTitleTest : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, which would otherwise write to the root directory.
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }
  void Write(const std::string& name, const std::string& content) {
    WriteFile(dir_ + "/" + name, content);
  }
  // Must stay before dir_, which is initialized from it.
  TempDir temp_{"zevro-title-"};
  const std::string dir_ = temp_.path();
};

TEST_F(ReadPageTitleTest, ReadsCachedFileAndCopesWithOddEntries) {
  const std::string page = Pad("<title>Gevonden</title>", 100);
  Write("M0A.HTM", page);
  Write("M0RO.HTM", page);
  chmod((dir_ + "/M0RO.HTM").c_str(), 0444);
  mkdir((dir_ + "/M0DIR.HTM").c_str(), 0755);
  // A link that leads out of the cache directory is not followed.
  std::ofstream(dir_ + "-outside.htm", std::ios::binary) << page;
  // The target holds a full title, so following the link would give "Gevonden".
  symlink((dir_ + "-outside.htm").c_str(), (dir_ + "/M0LINK.HTM").c_str());
  Env& env = PosixEnv();
  EXPECT_EQ(ReadPageTitle(env, dir_, "M0A.HTM").str(), "Gevonden");
  EXPECT_EQ(ReadPageTitle(env, dir_, "m0a.htm").str(), "Gevonden");  // names are case-blind
  EXPECT_EQ(ReadPageTitle(env, dir_, "M0RO.HTM").str(), "Gevonden");
  EXPECT_EQ(ReadPageTitle(env, dir_, "M0DIR.HTM").str(), "");
  EXPECT_EQ(ReadPageTitle(env, dir_, "M0LINK.HTM").str(), "");
  EXPECT_EQ(ReadPageTitle(env, dir_, "M0GONE.HTM").str(), "");
  // This file lies beside dir_, not in it, so it is removed by name.
  std::remove((dir_ + "-outside.htm").c_str());
}

}  // namespace
}  // namespace zevro
