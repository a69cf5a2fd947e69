/*
 * Checks which launch codes produce a message box and which stay silent. A hook takes the place of
 * the real box and records each one in the fixture, so a test calls ShowLaunchError and then reads
 * what was recorded. The context matters as well as the code: 16 gives a box for kBrowserContext
 * but none for kScanContext.
 */
#include "frontend/show_launch_error.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gui/message_box.h"
#include "platform/gui/window.h"

namespace zevro {
namespace {

class FakeOwner : public TWindow {
 public:
  FakeOwner() : TWindow(nullptr) {}
  bool Create() override { return false; }
};

class ShowLaunchErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxHook([this](const MessageBoxRecord& box) {
      boxes_.push_back(box);
      return IDOK;
    });
  }
  // The hook captures this fixture, so it is removed before the fixture is destroyed.
  void TearDown() override { SetMessageBoxHook({}); }

  FakeOwner owner_;
  std::vector<MessageBoxRecord> boxes_;
};

TEST_F(ShowLaunchErrorTest, ShowsOneBoxOwnedByTheWindowWithTheCaption) {
  struct Case {
    uint16_t code;
    int context;
    const char* text;
    unsigned type;
  };
  const Case cases[] = {
      {2, kBrowserContext, "Bestand is er niet !", 0x10},
      {2, kScanContext, "Bestand is er niet !", 0x10},
      {0, kScanContext, "foutje 1", 0x10},
      {8, kBrowserContext, "Onvoldoende geheugen om Netscape te draaien.", 0x10},
      {8, kScanContext, "Geheugen ontoereikend voor het onderzoek", 0x10},
      {16, kBrowserContext, "Netscape is al in de lucht.", 0x40},
  };
  for (const Case& c : cases) {
    // Without this, boxes from earlier cases would add to the count of one.
    boxes_.clear();
    ShowLaunchError(c.code, c.context, &owner_);
    ASSERT_EQ(boxes_.size(), 1u) << "code " << c.code << " context " << c.context;
    EXPECT_EQ(boxes_[0].owner, &owner_);
    EXPECT_EQ(boxes_[0].caption, "Foutje !");
    EXPECT_EQ(boxes_[0].text, c.text);
    EXPECT_EQ(boxes_[0].type, c.type);
  }
}

TEST_F(ShowLaunchErrorTest, SilentCodesShowNothing) {
  struct Case {
    uint16_t code;
    int context;
  };
  // clang-format off
  const Case cases[] = {{16, kScanContext}, {16, 7},  {1, kBrowserContext}, {31, kScanContext},
                        {32, kBrowserContext}, {33, kScanContext}, {255, kBrowserContext}};
  // clang-format on
  for (const Case& c : cases) {
    // No clearing is needed here, since a box from any case is already a failure.
    ShowLaunchError(c.code, c.context, &owner_);
    EXPECT_TRUE(boxes_.empty()) << "code " << c.code << " context " << c.context;
  }
}

}  // namespace
}  // namespace zevro
