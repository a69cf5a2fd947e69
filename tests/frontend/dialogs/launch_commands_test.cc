// The two commands that start programs, "&Begin onderzoek" (101) and
// "Draai &Netscape" (104): what each start result shows, a missing program,
// and the request to configure first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/resources/resource_ids.h"
#include "platform/gui/dialog_items.h"
#include "tests/support/scan_fixture.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

using LaunchCommandsTest = ScanTest;

struct Expected {
  const char* text;  // nullptr: no message
  unsigned type;
};

TEST_F(LaunchCommandsTest, EachStartResultShowsItsMessageInItsCommand) {
  struct Case {
    uint16_t code;
    Expected browser;
    Expected scan;
  };
  const Expected kNone{nullptr, 0};
  // clang-format off
  const Case cases[] = {
      {0, {"foutje 1", 0x10}, {"foutje 1", 0x10}},
      {2, {"Bestand is er niet !", 0x10}, {"Bestand is er niet !", 0x10}},
      {3, {"Toegangspad onbekend !", 0x10}, {"Toegangspad onbekend !", 0x10}},
      {8, {"Onvoldoende geheugen om Netscape te draaien.", 0x10},
       {"Geheugen ontoereikend voor het onderzoek", 0x10}},
      {11, {"foutje 11", 0x10}, {"foutje 11", 0x10}},
      {16, {"Netscape is al in de lucht.", 0x40}, kNone},
      {1, kNone, kNone},  {4, kNone, kNone},  {7, kNone, kNone},    {9, kNone, kNone},
      {17, kNone, kNone}, {18, kNone, kNone}, {22, kNone, kNone},   {31, kNone, kNone},
      {32, kNone, kNone}, {33, kNone, kNone}, {0xFFFF, kNone, kNone},
  };
  // clang-format on
  std::string result = dir_.MakeDirectory("uitslag");
  Configure("/opt/netscape/netscape", result);
  RecordingStarter starter;
  starter.watched_file = marker_path();
  TCacheWindow& window = StartWith(&starter);
  WatchDialogs();
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    for (int button : {kRunBrowserButton, kStartScanButton}) {
      SCOPED_TRACE(button == kRunBrowserButton ? "browser" : "scan");
      const Expected& want = button == kRunBrowserButton ? c.browser : c.scan;
      boxes_.clear();
      dialogs_.clear();
      starter.starts.clear();
      starter.result = c.code;
      ASSERT_TRUE(ClickDlgItem(window, button));

      ASSERT_EQ(starter.starts.size(), 1u);
      const RecordingStarter::Start& start = starter.starts[0];
      if (button == kRunBrowserButton) {
        EXPECT_EQ(start.program, "/opt/netscape/netscape");
        EXPECT_EQ(start.arguments, std::vector<std::string>{result + "/result.htm"});
        EXPECT_TRUE(dialogs_.empty());
      } else {
        EXPECT_EQ(start.program, scanner_path());
        EXPECT_TRUE(start.arguments.empty());
        // The marker is there, empty, before the scanner starts; only a
        // start above 32 opens the wait dialog and keeps the marker.
        EXPECT_EQ(start.watched_size, std::optional<uintmax_t>(0));
        bool started = c.code > 32;
        EXPECT_EQ(dialogs_,
                  started ? std::vector<std::string>{"PLEASEWAIT"} : std::vector<std::string>{});
        EXPECT_EQ(fs::exists(marker_path()), started);
        fs::remove(marker_path());
      }
      if (want.text == nullptr) {
        EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
      } else {
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].owner, &window);
        EXPECT_EQ(boxes_[0].text, want.text);
        EXPECT_EQ(boxes_[0].caption, "Foutje !");
        EXPECT_EQ(boxes_[0].type, want.type);
      }
    }
  }
}

TEST_F(LaunchCommandsTest, FailedStartRemovesOnlyAMarkerThatThisPressMade) {
  struct Case {
    const char* name;
    uint16_t code;
    bool marker_before;
  };
  const Case cases[] = {
      {"failed start, marker made by the press", kLaunchFileNotFound, false},
      {"failed start, marker there before", kLaunchFileNotFound, true},
      {"result 32, marker there before", 32, true},
      {"out of memory, marker there before", kLaunchOutOfMemory, true},
  };
  Configure("");
  RecordingStarter starter;
  starter.watched_file = marker_path();
  TCacheWindow& window = StartWith(&starter);
  WatchDialogs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(marker_path());
    if (c.marker_before) dir_.Write("zevro.pro", "");
    starter.starts.clear();
    starter.result = c.code;
    ASSERT_TRUE(ClickDlgItem(window, kStartScanButton));
    ASSERT_EQ(starter.starts.size(), 1u);
    EXPECT_EQ(starter.starts[0].watched_size, std::optional<uintmax_t>(0));
    EXPECT_EQ(fs::exists(marker_path()), c.marker_before);
  }
  EXPECT_TRUE(dialogs_.empty());
}

TEST_F(LaunchCommandsTest, MissingProgramGivesOneFileNotFoundMessage) {
  struct Case {
    const char* name;
    int button;
    std::string browser;
  };
  const Case cases[] = {
      {"no browser file", kRunBrowserButton, dir_.dir() + "/geen-netscape"},
      {"empty browser path", kRunBrowserButton, ""},
      {"no scanner in the program directory", kStartScanButton, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    dialogs_.clear();
    Configure(c.browser);
    TCacheWindow& window = StartWith(nullptr);
    WatchDialogs();
    ASSERT_TRUE(ClickDlgItem(window, c.button));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].owner, &window);
    EXPECT_EQ(boxes_[0].text, "Bestand is er niet !");
    EXPECT_EQ(boxes_[0].caption, "Foutje !");
    EXPECT_EQ(boxes_[0].type, 0x10u);
    EXPECT_TRUE(dialogs_.empty());
    EXPECT_FALSE(fs::exists(marker_path()));
  }
}

TEST_F(LaunchCommandsTest, WithoutSettingsAsksToConfigureAndStartsNothingEvenAfterASave) {
  for (int button : {kRunBrowserButton, kStartScanButton}) {
    SCOPED_TRACE(button == kRunBrowserButton ? "browser" : "scan");
    fs::remove(dir_.settings_path());
    boxes_.clear();
    dialogs_.clear();
    RecordingStarter starter;
    TCacheWindow& window = StartWith(&starter);
    ASSERT_FALSE(window.Configured());
    std::string cache = dir_.MakeDirectory("cache");
    size_t boxes_before_settings = 0;
    WatchDialogs([&](TDialog& dialog) {
      if (dialog.TemplateName() != "CONFIGURATION") return;
      boxes_before_settings = boxes_.size();
      SetDlgItemText(dialog, kCacheDirectoryEdit, cache);
      SetDlgItemText(dialog, kResultDirectoryEdit, dir_.dir());
      SetDlgItemText(dialog, kBrowserPathEdit, "");
      ClickDlgItem(dialog, 1);  // saves
      EXPECT_FALSE(dialog.IsRunning());
    });
    ASSERT_TRUE(ClickDlgItem(window, button));

    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].owner, &window);
    EXPECT_EQ(boxes_[0].text, "Configureer alsjeblieft Zevro !!");
    EXPECT_EQ(boxes_[0].caption, "Zevro");
    EXPECT_EQ(boxes_[0].type, 0x50u);
    EXPECT_EQ(boxes_before_settings, 1u) << "the request comes before the settings dialog";
    EXPECT_EQ(dialogs_, std::vector<std::string>{"CONFIGURATION"});
    EXPECT_TRUE(window.Configured());
    EXPECT_TRUE(starter.starts.empty());
    EXPECT_FALSE(fs::exists(marker_path()));

    // Once saved, the next press starts the program.
    ASSERT_TRUE(ClickDlgItem(window, button));
    EXPECT_EQ(starter.starts.size(), 1u);
    fs::remove(marker_path());
  }
}

}  // namespace
}  // namespace zevro
