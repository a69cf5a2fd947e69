#include "shared/cached_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/mem_env.h"
#include "tests/support/temp_dir.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

constexpr char kCache[] = "/c";

TEST(CachedFilesTest, NamesAreFoundWithoutRegardToCase) {
  MemEnv env;
  env.AddDirectory(kCache);
  const std::string long_name = "M0" + std::string(30, 'x') + ".HTM";
  for (const std::string& name : {std::string("M0A.HTM"), std::string("m0b.gif"), long_name,
                                  std::string("M0X*Y"), std::string("M0DIR")}) {
    env.SetFile(std::string(kCache) + "/" + name, "");
  }
  CachedFiles files(env, kCache);
  struct Case {
    std::string name;
    bool exists;
  } cases[] = {
      {"M0A.HTM", true},  {"m0a.htm", true},    {"M0B.GIF", true},
      {"M0C.HTM", false}, {"M0A.HT", false},    {"M0" + std::string(30, 'X') + ".htm", true},
      {"M0X*Y", false},  // no plain DOS name, though an entry holds it
      {"", false},        {"M0A.HTM\r", false}, {"../c/M0A.HTM", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files.Exists(c.name), c.exists) << c.name;
    EXPECT_EQ(files.Find(c.name).has_value(), c.exists) << c.name;
  }
}

// Under the scanner's rule a change to the directory is seen from the next
// block (Refresh) on; within a block the listing holds. Without a rule the
// first listing holds for good.
TEST(CachedFilesTest, ChangesAreSeenFromTheNextBlockOn) {
  MemEnv env;
  env.AddDirectory(kCache);
  env.SetFile("/c/M0OLD", "");
  CachedFiles files(env, kCache, ListingRefresh());
  CachedFiles kept(env, kCache);
  files.Refresh();  // nothing listed yet: listed when first asked
  ASSERT_TRUE(files.Exists("M0OLD"));
  ASSERT_TRUE(kept.Exists("M0OLD"));
  env.SetFile("/c/M0NEW", "");
  env.Delete("/c/M0OLD");
  EXPECT_FALSE(files.Exists("M0NEW"));  // the same block
  EXPECT_TRUE(files.Exists("M0OLD"));
  files.Refresh();
  kept.Refresh();
  EXPECT_TRUE(files.Exists("M0NEW"));
  EXPECT_FALSE(files.Exists("M0OLD"));
  EXPECT_EQ(files.listings(), 2u);
  files.Refresh();  // unchanged: the listing holds
  EXPECT_EQ(files.listings(), 2u);
  EXPECT_FALSE(kept.Exists("M0NEW"));
  EXPECT_EQ(kept.Find("m0old"), "M0OLD");
  EXPECT_EQ(kept.listings(), 1u);
}

// On a real file system: a change made in the same tick of the directory's
// clock as the listing leaves the time as it was; such a recent listing is
// taken again once the tick is surely over.
TEST(CachedFilesTest, RecentListingIsTakenAgainAfterTheSlack) {
  const TempDir temp("zevro-cached-");
  ASSERT_FALSE(temp.path().empty());
  const fs::path cache = temp.path();
  WriteFile(cache / "M0OLD", "");
  struct stat st;
  ASSERT_EQ(stat(cache.c_str(), &st), 0);
  const int64_t stamp = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  auto set_stamp = [&](const struct timespec& time) {
    const struct timespec times[2] = {time, time};
    ASSERT_EQ(utimensat(AT_FDCWD, cache.c_str(), times, 0), 0);
  };

  int64_t now = stamp + 1;  // the listing is fresh
  CachedFiles files(PosixEnv(), cache.string(), ListingRefresh([&] { return now; }));
  ASSERT_TRUE(files.Exists("M0OLD"));
  WriteFile(cache / "M0NEW", "");
  set_stamp(st.st_mtim);  // as if within the same tick
  files.Refresh();
  EXPECT_FALSE(files.Exists("M0NEW"));
  now = stamp + kStampSlack;
  files.Refresh();
  EXPECT_TRUE(files.Exists("M0NEW"));

  // An old directory changed later gets a new time: seen at once.
  set_stamp({st.st_mtim.tv_sec - 3600, 0});
  CachedFiles old(PosixEnv(), cache.string(), ListingRefresh([&] { return now; }));
  ASSERT_FALSE(old.Exists("M0THIRD"));
  WriteFile(cache / "M0THIRD", "");
  old.Refresh();
  EXPECT_TRUE(old.Exists("M0THIRD"));
}

}  // namespace
}  // namespace zevro
