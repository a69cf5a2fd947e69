#include "tools/cachegen/demo_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace zevro::cachegen {
namespace {

// The committed demo cache is exactly what the tool writes; after a change
// to the tool, regenerate it with `zevmkcache --demo samples/cache`.
TEST(DemoCacheTest, CommittedSampleMatchesAFreshOne) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  ASSERT_TRUE(WriteDemoCache(dir.path()));
  const auto fresh = FilesIn(dir.path());
  const auto committed = FilesIn(ZEVRO_DEMO_CACHE_DIR);
  ASSERT_TRUE(fresh.count("fat.db"));
  EXPECT_GT(fresh.size(), 30u);
  for (const auto& [name, bytes] : fresh) {
    auto it = committed.find(name);
    if (it == committed.end()) {
      ADD_FAILURE() << name << " is missing from " << ZEVRO_DEMO_CACHE_DIR;
    } else {
      EXPECT_TRUE(it->second == bytes) << name << " differs from a fresh one";
    }
  }
  for (const auto& [name, bytes] : committed) {
    EXPECT_TRUE(fresh.count(name))
        << name << " in " << ZEVRO_DEMO_CACHE_DIR << " is not written by the tool";
  }
}

}  // namespace
}  // namespace zevro::cachegen
