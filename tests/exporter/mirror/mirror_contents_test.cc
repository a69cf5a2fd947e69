#include "exporter/mirror/mirror_contents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/string_file.h"

namespace zevro::exporter {
namespace {

std::vector<std::string> AllLines(const std::string& text, bool* valid) {
  StringFile file(text);
  MarkerLines lines(&file);
  std::vector<std::string> paths;
  while (std::optional<std::string> path = lines.Next()) paths.push_back(*path);
  *valid = lines.valid();
  return paths;
}

TEST(MirrorContentsTest, PathsInTheOrderOfAWalkThatEntersEachFolderAfterItsName) {
  // As a walk meets them: names in byte order, a folder's contents right
  // after its name, before the names that follow it.
  const std::vector<std::string> walk = {"a",     "a/b", "a/b/c", "a/b-c", "a!",    "a-b",
                                         "a.htm", "ab",  "b",     "\xE9",  "\xE9/x"};
  for (size_t i = 0; i < walk.size(); ++i) {
    for (size_t j = 0; j < walk.size(); ++j) {
      EXPECT_EQ(PathBefore(walk[i], walk[j]), i < j) << walk[i] << " " << walk[j];
    }
  }
}

TEST(MirrorContentsTest, AMarkerIsReadOnlyInItsOwnForm) {
  const std::string head = std::string(kMarkerFirstLine) + "\n";
  struct Case {
    std::string text;
    std::vector<std::string> paths;  // read before the end or the fault
    bool valid;
  };
  const std::vector<Case> cases = {
      {head, {}, true},
      {head + "index.html\nsite/h/a.htm\nsite/h/b/c.gif\n",
       {"index.html", "site/h/a.htm", "site/h/b/c.gif"},
       true},
      {"", {}, false},
      {"zevexport-spiegel 2\nindex.html\n", {}, false},
      {head + "site/b\nsite/a\n", {"site/b"}, false},  // out of order
      {head + "site/a\nsite/a\n", {"site/a"}, false},  // twice
      {head + "index.html\n../buiten/kostbaar.txt\n", {"index.html"}, false},
      {head + "/etc/passwd\n", {}, false},
      {head + "site/./a\n", {}, false},
      {head + "site//a\n", {}, false},
      {head + "site/a\r\n", {}, false},
      {head + std::string("site/a\0b\n", 9), {}, false},
      {head + "site/a", {}, false},  // a line without its end
      {head + std::string(5000, 'a') + "\n", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bool valid = false;
    EXPECT_EQ(AllLines(c.text, &valid), c.paths);
    EXPECT_EQ(valid, c.valid);
  }
  MarkerLines none(nullptr);
  EXPECT_EQ(none.Next(), std::nullopt);
  EXPECT_TRUE(none.valid());
}

TEST(MirrorContentsTest, ACheckTellsTheMirrorsEntriesFromOthers) {
  StringFile file(std::string(kMarkerFirstLine) +
                  "\nindex.html\nsite/h/a.htm\nsite/h/weg.htm\nsite/i/b.gif\n");
  MarkerLines lines(&file);
  ContentsCheck check(lines);
  using Verdict = ContentsCheck::Verdict;
  EXPECT_EQ(check.Visit("index.html"), Verdict::kListed);
  EXPECT_EQ(check.Visit("site"), Verdict::kFolder);
  EXPECT_EQ(check.Visit("site/h"), Verdict::kFolder);
  EXPECT_EQ(check.Visit("site/h/a.htm"), Verdict::kListed);
  // site/h/weg.htm is not there: no matter.
  EXPECT_EQ(check.Visit("site/i"), Verdict::kFolder);
  EXPECT_EQ(check.Visit("site/i/b.gif"), Verdict::kListed);
  EXPECT_EQ(check.Visit("site/i/c.gif"), Verdict::kForeign);
  EXPECT_TRUE(check.Finish());

  StringFile empty(std::string(kMarkerFirstLine) + "\n");
  MarkerLines no_paths(&empty);
  ContentsCheck nothing(no_paths);
  EXPECT_EQ(nothing.Visit("index.html"), Verdict::kForeign);
}

TEST(MirrorContentsTest, MergedListsGiveEachPathOnceWithWhereItCameFrom) {
  StringFile file(std::string(kMarkerFirstLine) + "\nindex.html\nsite/a\nsite/c\n");
  MarkerLines old_paths(&file);
  std::vector<std::string> merged;
  const std::vector<std::string> new_paths = {"index.html", "site/b", "site/c", "site/d"};
  MergeLists(
      old_paths,
      [&](const PathVisitor& visit) {
        for (size_t i = 0; i < new_paths.size(); ++i) visit(i, new_paths[i]);
      },
      [&](const std::string& path, ListedIn where, size_t id) {
        merged.push_back(path + (where == ListedIn::kOld   ? " oud"
                                 : where == ListedIn::kNew ? " nieuw " + std::to_string(id)
                                                           : " beide " + std::to_string(id)));
      });
  EXPECT_EQ(merged, (std::vector<std::string>{"index.html beide 0", "site/a oud", "site/b nieuw 1",
                                              "site/c beide 2", "site/d nieuw 3"}));
  EXPECT_EQ(PathComponents("site/h/a.htm"), (std::vector<std::string>{"site", "h", "a.htm"}));
}

}  // namespace
}  // namespace zevro::exporter
