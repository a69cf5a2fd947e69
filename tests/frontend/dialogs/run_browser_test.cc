// "Draai &Netscape" with a real start: the browser (the recorder stand-in)
// gets the report's whole path as its one argument.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frontend/resources/resource_ids.h"
#include "tests/support/scan_fixture.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

using RunBrowserTest = ScanTest;

TEST_F(RunBrowserTest, BrowserGetsTheWholeReportPathAsItsOneArgument) {
  // Spaces in both paths, and together longer than the 81 characters the
  // platform's command line held.
  std::string browser = CopyProgram(ZEVRO_LAUNCH_RECORDER, "Net scape/net scape");
  std::string result = dir_.MakeDirectory("Uitslag met spaties; en \"quotes\" $HOME");
  ASSERT_GT(browser.size() + 1 + result.size() + 11, 81u);
  ASSERT_LE(result.size(), 80u);
  Configure(browser, result);
  TCacheWindow& window = StartWith(nullptr);
  ASSERT_TRUE(ClickDlgItem(window, kRunBrowserButton));
  EXPECT_TRUE(boxes_.empty());

  // The recorder writes its arguments, each ended by a zero byte, beside
  // itself.
  const fs::path record = browser + ".args";
  ASSERT_TRUE(PumpMessagesUntil([&] { return fs::exists(record); }, 30000))
      << "the browser did not run";
  EXPECT_EQ(dir_.Read("Net scape/net scape.args"), result + "/result.htm" + '\0');
}

}  // namespace
}  // namespace zevro
