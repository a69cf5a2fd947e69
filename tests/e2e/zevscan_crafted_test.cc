// Crafted caches under the built zevscan: hostile local names, URLs full of
// markup, a link that leads out of the cache, a directory under a cached
// file's name, and texts without an end. The scan reads and writes nothing
// outside its directories, and the report stays well-formed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_dir.h"
#include "tests/support/tree_listing.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

std::string Z(const std::string& s) { return s + '\0'; }
std::string Record(const std::string& name, const std::string& url) {
  return Z(name) + std::string{10, 0, 0, 0} + Z("text/html") + Z(url) + std::string(20, '\x02');
}
const std::string kPage = "<title>Binnen</title>" + std::string(100, ' ');

TEST(ZevscanCraftedTest, HostileCacheStaysInsideItsDirectories) {
  TempProgramDir dir(ZEVSCAN_PATH);
  const fs::path cache = dir.cache_dir();
  const fs::path outside = dir.root() / "outside";
  fs::create_directories(outside);
  WriteFile(outside / "secret.htm", "<title>GEHEIM</title>" + std::string(100, ' '));
  WriteFile(outside / "M0ABC.HTM", "<title>GEHEIM</title>" + std::string(100, ' '));
  WriteFile(cache / "M0OK.HTM", kPage);
  fs::create_symlink(outside / "secret.htm", cache / "M0LINK.HTM");
  fs::create_directories(cache / "M0DIR.HTM");

  std::string index = std::string(5, '\x01');
  index += Record("M0OK.HTM", "http://example.org/a?x=1&y=\"<script>\"");
  index += Record("M0../outside/M0ABC.HTM", "http://example.org/dotdot");
  index += Record("M0/etc/passwd", "http://example.org/slash");
  index += Record("M0\\..\\x", "http://example.org/backslash");
  index += Record("M0A\r\nB", "http://example.org/crlf");
  index += Record(std::string("M0A\x01", 4), "http://example.org/control");
  index += Record("M0LINK.HTM", "http://example.org/link");
  index += Record("M0DIR.HTM", "http://example.org/dir");
  index += Z("M0OK.HTM") + "http://example.org/" + std::string(100000, 'u');  // no end
  WriteFile(cache / "fat.db", index + std::string(300, '\x01'));
  WriteFile(dir.program_dir() / "zevro.ini", "[Zevro]\r\nExtract Title=1\r\nShow local name=1\r\n");

  const TreeListing before = ListTree(dir.root());
  ASSERT_EQ(dir.Run(dir.root().string()), 0) << dir.stderr_text();
  // The index file and the report are new; nothing else in the tree changed.
  EXPECT_EQ(ChangedEntries(before, ListTree(dir.root())),
            (std::vector<std::string>{"prog/result.htm", "prog/zevro.dat", "stderr"}));
  const std::string lines = ReadFile(dir.program_dir() / "zevro.dat");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 9);  // one line per URL
  EXPECT_NE(lines.find(" M0A??B\r\n"), std::string::npos);
  EXPECT_NE(lines.find(" M0../outside/M0ABC.HTM\r\n"), std::string::npos);

  const std::string report = ReadFile(dir.program_dir() / "result.htm");
  EXPECT_EQ(report.find("GEHEIM"), std::string::npos);  // no title read outside the cache
  for (const char* gone : {"dotdot", "slash", "backslash", "crlf", "control"}) {
    EXPECT_EQ(report.find(std::string("example.org/") + gone + "\""), std::string::npos) << gone;
  }
  EXPECT_NE(report.find("<B>Binnen</B>\r\nM0OK.HTM&#09;<A HREF=\"http://example.org/a?x=1&amp;y="
                        "&quot;&lt;script&gt;&quot;\">"),
            std::string::npos);
  EXPECT_NE(report.find("<B></B>\r\nM0LINK.HTM&#09;<A HREF=\"http://example.org/link\">"),
            std::string::npos);
  EXPECT_NE(report.find("<B></B>\r\nM0DIR.HTM&#09;<A HREF=\"http://example.org/dir\">"),
            std::string::npos);
  EXPECT_NE(report.find("<A HREF=\"http://example.org/" + std::string(236, 'u') + "\">"),
            std::string::npos);  // cut at 255 characters
  EXPECT_EQ(report.find("<script>"), std::string::npos);

  // Nothing new outside the cache and program directories, nothing changed.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 2);
  EXPECT_TRUE(fs::is_symlink(cache / "M0LINK.HTM"));
  EXPECT_TRUE(fs::is_directory(cache / "M0DIR.HTM"));
}

}  // namespace
}  // namespace zevro
