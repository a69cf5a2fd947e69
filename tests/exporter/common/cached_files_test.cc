#include "exporter/common/cached_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ascii_case.h"
#include "shared/program_files.h"
#include "tests/support/temp_dir.h"

namespace zevro::exporter {
namespace {

namespace fs = std::filesystem;

class CachedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    root_ = temp_.path();
    cache_ = root_ / "cache";
    fs::create_directories(cache_ / "M0DIR.HTM");
    std::ofstream(cache_ / "M0AB.HTM") << "12345";
    std::ofstream(cache_ / "m0lower.gif") << "GIF";
    std::ofstream(root_ / "outside.htm") << "secret";
    fs::create_symlink(root_ / "outside.htm", cache_ / "M0LINK.HTM");
    // Entries whose names are no plain DOS file name.
    for (const char* name : {"M0A*B.HTM", "M0Q?.HTM", "M0\x01X.HTM", "M0\"Q.HTM", "M0<|>.HTM"}) {
      std::ofstream(cache_ / name) << "x";
    }
  }

  TempDir temp_{"zevexp."};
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
      // Also when an entry of that name is there, in any case.
      {"M0A*B.HTM", false, "", std::nullopt},
      {"m0a*b.htm", false, "", std::nullopt},
      {"M0Q?.HTM", false, "", std::nullopt},
      {"m0\x01x.htm", false, "", std::nullopt},
      {"M0\"Q.HTM", false, "", std::nullopt},
      {"m0<|>.htm", false, "", std::nullopt},
  };
  CachedFiles files(PosixEnv(), cache_.string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local_name);
    const CachedFile file = FindCachedFile(files, c.local_name);
    EXPECT_EQ(file.exists, c.exists);
    EXPECT_EQ(file.path, c.exists ? (cache_ / c.on_disk).string() : "");
    EXPECT_EQ(file.size, c.size);
  }
}

// The real file services, but the cache directory's listing is the one
// given (nullopt: it cannot be listed), and the names asked for are counted.
class ListingEnv final : public Env {
 public:
  explicit ListingEnv(std::optional<std::vector<std::string>> listing)
      : listing_(std::move(listing)) {}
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
    return listing_;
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

 private:
  std::optional<std::vector<std::string>> listing_;
};

// A cache directory that may be searched but not listed: each name is asked
// for on its own.
TEST_F(CachedFilesTest, ADirectoryThatCannotBeListedIsAskedNameByName) {
  ListingEnv env(std::nullopt);
  CachedFiles files(env, cache_.string());
  const CachedFile found = FindCachedFile(files, "M0AB.HTM");
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(found.path, (cache_ / "M0AB.HTM").string());
  EXPECT_EQ(found.size, 5u);
  EXPECT_FALSE(FindCachedFile(files, "M0GONE.HTM").exists);
  EXPECT_FALSE(FindCachedFile(files, "../outside.htm").exists);
  EXPECT_EQ(env.asked, 2);
}

// Names are folded several bytes at a time: every byte value, at the
// start, inside and at the end of names of every length around those
// steps, finds exactly the entries that AsciiLowered matches, when the name
// is a plain DOS file name.
TEST(CachedFilesFoldingTest, EveryByteAnywhereInANameAsAsciiLowerSays) {
  std::vector<std::string> names;
  for (size_t length = 1; length <= 17; ++length) {
    for (int b = 1; b < 256; ++b) {
      for (size_t at : {size_t{0}, length / 2, length - 1}) {
        std::string name(length, 'q');
        name[at] = static_cast<char>(b);
        names.push_back(name);
      }
    }
  }
  std::set<std::string> folded;
  for (const std::string& name : names) folded.insert(AsciiLowered(name));
  ListingEnv env(names);
  CachedFiles files(env, "/nowhere");
  for (const std::string& name : names) {
    // The name in the other case, and the name with its odd byte moved to
    // the byte 0x20 away, which is the other case only for letters.
    std::string other_case = name;
    for (char& c : other_case) {
      if (std::isalpha(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) {
        c = static_cast<char>(c ^ 0x20);
      }
    }
    std::string moved = name;
    for (char& c : moved) {
      if (c != 'q') c = static_cast<char>(c ^ 0x20);
    }
    for (const std::string& query : {other_case, moved}) {
      SCOPED_TRACE(testing::PrintToString(query));
      const bool expected = folded.count(AsciiLowered(query)) != 0 && IsPlainDosFileName(query);
      ASSERT_EQ(FindCachedFile(files, query).exists, expected);
    }
  }
}

}  // namespace
}  // namespace zevro::exporter
