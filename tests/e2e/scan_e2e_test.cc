// End to end in the process: the main window in a temporary program
// directory with a copy of the built zevscan, configured for a copy of the
// demo cache. "&Begin onderzoek" runs the real scanner under the real
// message loop and timer; the wait dialog closes by itself once the scan is
// done, and by then the report and the index file are complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "frontend/resources/resource_ids.h"
#include "tests/support/reference_scan.h"
#include "tests/support/scan_fixture.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

using ScanEndToEndTest = ScanTest;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(ScanEndToEndTest, WaitDialogClosesByItselfWhenTheRealScanIsDone) {
  CopyProgram(ZEVSCAN_PATH, "zevscan");
  Configure("");
  const fs::path cache = dir_.path() / "cache";
  fs::copy(ZEVRO_DEMO_CACHE, cache, fs::copy_options::recursive);
  const std::string index = dir_.Read("cache/fat.db").value_or("");
  ReferenceScanResult expected =
      ReferenceScan(index, [&](const std::string& name) { return fs::exists(cache / name); });
  ASSERT_EQ(expected.lines.size(), 40u);

  TCacheWindow& window = StartWith(nullptr);
  bool ended_by_itself = false;
  int code = 0;
  std::optional<std::string> report, lines;
  WatchDialogs([&](TDialog& d) {
    ended_by_itself = PumpMessagesUntil([&] { return !d.IsRunning(); }, 120000);
    code = EndCodeOf(d);
    // What the files hold at the moment the wait ends.
    report = dir_.Read("result.htm");
    lines = dir_.Read("zevro.dat");
  });
  ASSERT_TRUE(ClickDlgItem(window, kStartScanButton));
  EXPECT_EQ(dialogs_, std::vector<std::string>{"PLEASEWAIT"});
  ASSERT_TRUE(ended_by_itself);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(fs::exists(marker_path()));

  ASSERT_TRUE(lines.has_value());
  std::string want_lines;
  for (const ReferenceLine& line : expected.lines) {
    want_lines += std::to_string(line.position) + " " + line.local_name + "\r\n";
  }
  EXPECT_EQ(*lines, want_lines);

  ASSERT_TRUE(report.has_value());
  EXPECT_TRUE(report->ends_with("</PRE></BODY></HTML>\r\n"));
  // One link per reported entry; the head has two mail links of its own.
  EXPECT_EQ(Count(*report, "<A HREF=\"http"), expected.entries.size());
  EXPECT_EQ(Count(*report, "<A HREF=\"mailto:"), 2u);
}

}  // namespace
}  // namespace zevro
