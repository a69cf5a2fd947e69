// The mirror of a real-library cache in headless Chromium from disk with the
// network off (mirror_in_browser.mjs says what is checked there).
#include <gtest/gtest.h>

#include <string>

#include "tests/exporter/archive/archive_fixture.h"
#include "tests/exporter/zevexport_fixture.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/dbcache/used_cache.h"

namespace zevro::archive {
namespace {

TEST(MirrorInBrowserTest, TheReportAndTheCopiesWorkFromDisk) {
  ZEVRO_SKIP_WITHOUT_DB185();
  std::string why;
  if (!NodeModules(&why)) GTEST_SKIP() << why;
  TempDir dir;
  std::string error;
  const auto summary = WriteLinkedCache(dir.path() + "/cache", 150, 3, &error);
  ASSERT_TRUE(summary) << error;
  const exporter::RunResult run =
      exporter::RunZevexport({"mirror", dir.path() + "/cache", dir.path() + "/spiegel"});
  ASSERT_EQ(run.status, 0) << run.err;
  const ProgramRun browser = RunNode(
      "mirror_in_browser.mjs", {dir.path() + "/spiegel", std::to_string(summary->live.size())});
  EXPECT_EQ(browser.status, 0) << browser.out << browser.err;
}

}  // namespace
}  // namespace zevro::archive
