/*
 * Looks up cached files by the local name a cache record holds, and checks whether an entry is
 * found, under which path, and with what size. The fixture builds a small cache folder with a file
 * just outside it, which neither a name nor a link may lead to. CachedFiles reaches the disk
 * through an Env: one test hands it the real one, the other a wrapper that refuses to list folders
 * and counts the names asked for.
 */
#include "exporter/cached_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zevro::exporter {
namespace {

namespace fs = std::filesystem;

class CachedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zevexp.XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so root_ can be set only after it has
    // succeeded.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    cache_ = root_ / "cache";
    // This makes the cache folder itself as well, so it comes before the files. The inner folder
    // bears a name that a cached file could have.
    fs::create_directories(cache_ / "M0DIR.HTM");
    std::ofstream(cache_ / "M0AB.HTM") << "12345";
    std::ofstream(cache_ / "m0lower.gif") << "GIF";
    std::ofstream(root_ / "outside.htm") << "secret";
    fs::create_symlink(root_ / "outside.htm", cache_ / "M0LINK.HTM");
  }
  // A symbolic link is removed itself and not followed. This runs after a failed SetUp too.
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
  fs::path cache_;
};

TEST_F(CachedFilesTest, FindsNamesAsTheScannerDoes) {
  struct Case {
    std::string local_name;
    bool exists;
    std::string on_disk;  // the name found
    std::optional<uint64_t> size;
  };
  const Case cases[] = {
      {"M0AB.HTM", true, "M0AB.HTM", 5},
      {"m0ab.htm", true, "M0AB.HTM", 5},
      {"M0LOWER.GIF", true, "m0lower.gif", 3},
      {"M0GONE.HTM", false, "", std::nullopt},
      // An entry of another kind exists, but has no size.
      {"M0DIR.HTM", true, "M0DIR.HTM", std::nullopt},
      {"M0LINK.HTM", true, "M0LINK.HTM", std::nullopt},
      // Names that are no plain DOS file name name no file.
      {"../outside.htm", false, "", std::nullopt},
      {"M0AB.HTM/", false, "", std::nullopt},
      {"", false, "", std::nullopt},
      {"..", false, "", std::nullopt},
      {"M0\x01.HTM", false, "", std::nullopt},
  };
  // One object answers all the cases, so an earlier lookup must not change a later answer.
  CachedFiles files(PosixEnv(), cache_.string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local_name);
    const CachedFile file = files.Find(c.local_name);
    EXPECT_EQ(file.exists, c.exists);
    // The path has the spelling on disk, not the one asked for: m0ab.htm gives cache/M0AB.HTM.
    EXPECT_EQ(file.path, c.exists ? (cache_ / c.on_disk).string() : "");
    // For M0LINK.HTM a size of 6 would mean that the link was followed to the file outside.
    EXPECT_EQ(file.size, c.size);
  }
}

// A cache directory that may be searched but not listed: each name is asked
// for on its own.
TEST_F(CachedFilesTest, ADirectoryThatCannotBeListedIsAskedNameByName) {
  // Only the listing fails; the other calls go on to the real file services, so sizes are still
  // those of real files.
  class NoListing final : public Env {
   public:
    std::unique_ptr<ReadableFile> Open(const std::string& p, OpenMode m, Links l) override {
      return PosixEnv().Open(p, m, l);
    }
    std::unique_ptr<WritableFile> Create(const std::string& p) override {
      return PosixEnv().Create(p);
    }
    bool EntryExists(const std::string& p) override {
      ++asked;
      return PosixEnv().EntryExists(p);
    }
    std::optional<std::vector<std::string>> ListDirectory(const std::string&) override {
      return std::nullopt;
    }
    bool Delete(const std::string& p) override { return PosixEnv().Delete(p); }
    std::optional<std::string> ReadWholeFile(const std::string& p, size_t max) override {
      return PosixEnv().ReadWholeFile(p, max);
    }
    bool ReplaceFile(const std::string& p, std::string_view c) override {
      return PosixEnv().ReplaceFile(p, c);
    }
    std::optional<int64_t> ModificationTime(const std::string& p) override {
      return PosixEnv().ModificationTime(p);
    }
    LocalDate Today() override { return PosixEnv().Today(); }
    int asked = 0;
  } env;
  // The lookups work on this very object, which is how its counter can be read afterwards. It must
  // outlive files.
  CachedFiles files(env, cache_.string());
  const CachedFile found = files.Find("M0AB.HTM");
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(found.path, (cache_ / "M0AB.HTM").string());
  EXPECT_EQ(found.size, 5u);
  EXPECT_FALSE(files.Find("M0GONE.HTM").exists);
  EXPECT_FALSE(files.Find("../outside.htm").exists);
  // One question for each of the two plain names, with no second try in another spelling. The name
  // with a slash is refused before the disk is asked.
  EXPECT_EQ(env.asked, 2);
}

}  // namespace
}  // namespace zevro::exporter
