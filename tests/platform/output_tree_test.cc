/*
 * Runs the output tree against real directories: a file is created under a root, filled with
 * Append and published by Commit, and the result is read back through plain file calls. A sibling
 * folder outside the root holds a file that must survive, so that a write or removal that follows
 * a link out of the root shows up there. The tests also fix which names and roots are refused,
 * which names count as temporary files of a process, and the order in which a walk reports
 * entries.
 */
#include "platform/output_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/temporary_files.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_listing.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

// SetUp makes the outside folder but not the root, so each test decides whether the root exists
// before the tree is opened.
class OutputTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    dir_ = temp_.path();
    root_ = dir_ + "/uit";
    outside_ = dir_ + "/buiten";
    fs::create_directories(outside_);
    Write(outside_ + "/geheim", "van een ander");
  }
  static void Write(const std::string& path, const std::string& bytes) { WriteFile(path, bytes); }
  static std::string Read(const std::string& path) { return ReadFile(path); }
  // False as soon as one step fails. The file object is destroyed on return, so a file whose
  // Append failed is never committed.
  static bool Put(OutputTree& tree, const std::vector<std::string>& folders,
                  const std::string& name, const std::string& bytes) {
    std::unique_ptr<OutputFile> file = tree.Create(folders, name);
    return file != nullptr && file->Append(bytes) && file->Commit();
  }

  TempDir temp_{"zevro-tree-"};
  std::string dir_, root_, outside_;
};

TEST_F(OutputTreeTest, FilesAppearWholeInTheirFolders) {
  // The root does not exist yet; passing true lets the call make it.
  std::unique_ptr<OutputTree> tree = OpenOutputTree(root_, true);
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(Put(*tree, {"site", "h", "a"}, "b.htm", "eerst"));
  {
    std::unique_ptr<OutputFile> file = tree->Create({"site", "h", "a"}, "b.htm");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Append("daarna"));
    // Until it is committed, the old file is what readers see.
    EXPECT_EQ(Read(root_ + "/site/h/a/b.htm"), "eerst");
    ASSERT_TRUE(file->Commit());
  }
  EXPECT_EQ(Read(root_ + "/site/h/a/b.htm"), "daarna");
  {
    // Leaving the block without Commit must discard the file, although bytes were already
    // appended.
    std::unique_ptr<OutputFile> abandoned = tree->Create({}, "index.html");
    ASSERT_NE(abandoned, nullptr);
    abandoned->Append("half");
  }
  EXPECT_FALSE(fs::exists(root_ + "/index.html"));
  // No temporary file is left behind.
  size_t entries = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".zevexport-")) << entry.path();
    ++entries;
  }
  // The committed rewrite of b.htm replaces the first one, so it adds no entry.
  EXPECT_EQ(entries, 4u);  // site, h, a, b.htm
}

TEST_F(OutputTreeTest, NothingOutsideTheRootIsWrittenWhateverLiesInIt) {
  fs::create_directories(root_ + "/site/h");
  // A link to a folder outside where a folder is needed, a link to a file
  // outside where a file goes, a hard link to a file outside, a dangling
  // link, and a file where a folder is needed.
  fs::create_directory_symlink(outside_, root_ + "/site/h/a");
  fs::create_symlink(outside_ + "/geheim", root_ + "/index.html");
  // Both names share one inode, so writing into hard.htm in place would change the outside file
  // too; Commit has to put a new file under the name.
  ASSERT_EQ(link((outside_ + "/geheim").c_str(), (root_ + "/site/hard.htm").c_str()), 0);
  fs::create_symlink(outside_ + "/nieuw", root_ + "/site/weg.htm");
  Write(root_ + "/site/bestand", "een bestand");
  // Listed after the links are made, so that a difference can only come from the writes below.
  const TreeListing before = ListTree(outside_);

  std::unique_ptr<OutputTree> tree = OpenOutputTree(root_, true);
  ASSERT_NE(tree, nullptr);
  // The name is that of the outside file on purpose: through the link this would overwrite it.
  EXPECT_TRUE(Put(*tree, {"site", "h", "a"}, "geheim", "kopie"));
  EXPECT_TRUE(Put(*tree, {}, "index.html", "rapport"));
  EXPECT_TRUE(Put(*tree, {"site"}, "hard.htm", "pagina"));
  EXPECT_TRUE(Put(*tree, {"site"}, "weg.htm", "pagina"));
  // The plain file gives way to a real folder of the same name.
  EXPECT_TRUE(Put(*tree, {"site", "bestand"}, "c.gif", "plaatje"));

  EXPECT_EQ(ChangedEntries(before, ListTree(outside_)), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(outside_ + "/nieuw"));
  EXPECT_EQ(Read(outside_ + "/geheim"), "van een ander");
  EXPECT_FALSE(fs::is_symlink(root_ + "/site/h/a"));
  EXPECT_EQ(Read(root_ + "/site/h/a/geheim"), "kopie");
  EXPECT_FALSE(fs::is_symlink(root_ + "/index.html"));
  EXPECT_EQ(Read(root_ + "/index.html"), "rapport");
  EXPECT_EQ(Read(root_ + "/site/hard.htm"), "pagina");
  EXPECT_EQ(Read(root_ + "/site/bestand/c.gif"), "plaatje");
}

TEST_F(OutputTreeTest, NamesAreSingleComponents) {
  std::unique_ptr<OutputTree> tree = OpenOutputTree(root_, true);
  ASSERT_NE(tree, nullptr);
  // The last name of the second row is built with its length, since a plain literal would end at
  // the zero byte and pass as "a".
  const std::vector<std::pair<std::vector<std::string>, std::string>> wrong = {
      {{}, ""},        {{}, "."},          {{}, ".."},  {{}, "a/b"},
      {{".."}, "x"},   {{"a/../.."}, "x"}, {{""}, "x"}, {{}, std::string("a\0b", 3)},
      {{"/tmp"}, "x"},
  };
  for (const auto& [folders, name] : wrong) {
    EXPECT_EQ(tree->Create(folders, name), nullptr) << name;
  }
  EXPECT_EQ(ListTree(dir_).size(), 3u);  // uit, buiten, buiten/geheim
  // A directory where the file goes stays, and the write fails.
  fs::create_directories(root_ + "/map");
  // Create does not report the directory in the way; only Commit does, so a caller has to check
  // its result.
  std::unique_ptr<OutputFile> file = tree->Create({}, "map");
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(file->Commit());
  EXPECT_TRUE(fs::is_directory(root_ + "/map"));
}

TEST_F(OutputTreeTest, TheRoot) {
  EXPECT_EQ(OpenOutputTree(dir_ + "/nergens/uit", true), nullptr);  // one level only
  // Has to come before the call that makes the root, as it shows that a missing root is not made
  // when the flag is false.
  EXPECT_EQ(OpenOutputTree(root_, false), nullptr);
  EXPECT_EQ(OpenOutputTree(outside_ + "/geheim", true), nullptr);
  EXPECT_NE(OpenOutputTree(root_, true), nullptr);
  // A link as the root is the caller's choice and is followed.
  fs::create_directory_symlink(outside_, dir_ + "/naar-buiten");
  // The link's target exists, so nothing needs to be made and false is enough.
  std::unique_ptr<OutputTree> tree = OpenOutputTree(dir_ + "/naar-buiten", false);
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(Put(*tree, {}, "x", "y"));
  EXPECT_EQ(Read(outside_ + "/x"), "y");
}

// A name counts only as the prefix, a process number above zero, a dash and digits to the end:
// .zevexport-7-99 gives 7, while .zevexport-12-3a gives nothing.
TEST(TemporaryFilesTest, OnlyTheirOwnNamePatternNamesARun) {
  const std::pair<std::string, std::optional<int64_t>> names[] = {
      {".zevexport-123-0", 123},        {".zevexport-7-99", 7},
      {".zevexport-123", std::nullopt}, {".zevexport--1-0", std::nullopt},
      {".zevexport-0-0", std::nullopt}, {".zevexport-12x-0", std::nullopt},
      {".zevexport-12-", std::nullopt}, {".zevexport-12-3a", std::nullopt},
      {"zevexport-12-3", std::nullopt}, {".zevexport.lst", std::nullopt},
  };
  for (const auto& [name, pid] : names) EXPECT_EQ(TemporaryNameProcess(name), pid) << name;
  // A new name has to parse back to the process that made it.
  EXPECT_EQ(TemporaryNameProcess(NewTemporaryName()), getpid());
}

TEST_F(OutputTreeTest, AWalkSeesWhatIsThereWithoutFollowingLinks) {
  fs::create_directories(root_ + "/site/b");
  Write(root_ + "/site/b/x", "x");
  Write(root_ + "/site/a-b", "y");
  Write(root_ + "/index.html", "z");
  fs::create_directory_symlink(outside_, root_ + "/site/naar-buiten");
  // Carries this process's own number in the temporary pattern, so the walk must report it as
  // kTemporary and not as a plain file.
  Write(root_ + "/.zevexport-" + std::to_string(getpid()) + "-9", "eigen");
  std::unique_ptr<OutputTree> tree = OpenOutputTree(root_, false);
  ASSERT_NE(tree, nullptr);
  std::vector<std::string> seen;
  // The callback answers kEnter for every entry, the link included, so it is the walk itself that
  // has to stay out of the link.
  EXPECT_TRUE(tree->Walk([&](const std::vector<std::string>& directories, const std::string& name,
                             OutputTree::EntryKind kind) {
    std::string path;
    for (const std::string& directory : directories) path += directory + "/";
    seen.push_back(path + name + (kind == OutputTree::EntryKind::kDirectory ? "/" : "") +
                   (kind == OutputTree::EntryKind::kTemporary ? " (tijdelijk)" : ""));
    return OutputTree::WalkStep::kEnter;
  }));
  // Entries come in name order and a folder comes before its contents. The link has no trailing
  // slash, as it is not reported as a directory, and geheim does not appear under it.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      ".zevexport-" + std::to_string(getpid()) + "-9 (tijdelijk)", "index.html",
                      "site/", "site/a-b", "site/b/", "site/b/x", "site/naar-buiten"}));
  // Removing never follows a link and takes a folder only when empty.
  EXPECT_FALSE(tree->Remove({"site", "naar-buiten"}, "geheim"));
  EXPECT_EQ(Read(outside_ + "/geheim"), "van een ander");
  // The order matters: b is refused while it holds x, and goes once x is removed.
  EXPECT_FALSE(tree->Remove({"site"}, "b"));
  EXPECT_TRUE(tree->Remove({"site", "b"}, "x"));
  EXPECT_TRUE(tree->Remove({"site"}, "b"));
  // Takes away the link itself; the folder it points to keeps its file.
  EXPECT_TRUE(tree->Remove({"site"}, "naar-buiten"));
  EXPECT_TRUE(fs::exists(outside_ + "/geheim"));
  // The folder still exists, holding a-b, but only a file can be opened.
  EXPECT_EQ(tree->Open("site"), nullptr);
  ASSERT_NE(tree->Open("index.html"), nullptr);
}

}  // namespace
}  // namespace zevro
