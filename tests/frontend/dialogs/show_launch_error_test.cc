/*
 * Checks which message box, if any, follows from a launch error code and the context of the
 * launch. A hook takes the place of the real box and stores what would have been shown, and the
 * tests compare the stored owner, caption, text and type. The hook is set before each test and
 * removed after it.
 */
#include "frontend/dialogs/show_launch_error.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gui/message_box.h"
#include "platform/gui/window.h"

namespace zevro {
namespace {

// Serves only as an owner whose address can be compared. It creates no real window.
class FakeOwner : public TWindow {
 public:
  FakeOwner() : TWindow(nullptr) {}
  bool Create() override { return false; }
};

class ShowLaunchErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Answering IDOK at once keeps a box from waiting for a user.
    SetMessageBoxHook([this](const MessageBoxRecord& box) {
      boxes_.push_back(box);
      return IDOK;
    });
  }
  // The hook holds a pointer to this fixture, so it must be gone before the fixture is.
  void TearDown() override { SetMessageBoxHook({}); }

  FakeOwner owner_;
  std::vector<MessageBoxRecord> boxes_;
};

TEST_F(ShowLaunchErrorTest, ShowsOneBoxOwnedByTheWindowWithTheCaption) {
  struct Case {
    uint16_t code;
    LaunchContext context;
    const char* text;
    unsigned type;
  };
  // Code 2 gives the same text in both contexts, code 8 a different one. The type 0x40 marks the
  // running browser as information, where the others show the error icon 0x10.
  const Case cases[] = {
      {2, LaunchContext::kBrowser, "Bestand is er niet !", 0x10},
      {2, LaunchContext::kScan, "Bestand is er niet !", 0x10},
      {0, LaunchContext::kScan, "foutje 1", 0x10},
      {8, LaunchContext::kBrowser, "Onvoldoende geheugen om Netscape te draaien.", 0x10},
      {8, LaunchContext::kScan, "Geheugen ontoereikend voor het onderzoek", 0x10},
      {16, LaunchContext::kBrowser, "Netscape is al in de lucht.", 0x40},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    ShowLaunchError(c.code, c.context, &owner_);
    ASSERT_EQ(boxes_.size(), 1u) << "code " << c.code << " context " << static_cast<int>(c.context);
    EXPECT_EQ(boxes_[0].owner, &owner_);
    EXPECT_EQ(boxes_[0].caption, "Foutje !");
    EXPECT_EQ(boxes_[0].text, c.text);
    EXPECT_EQ(boxes_[0].type, c.type);
  }
}

// Code 16 is silent for a scan and for a context value outside the two named ones, though it has a
// message for the browser.
TEST_F(ShowLaunchErrorTest, SilentCodesShowNothing) {
  struct Case {
    uint16_t code;
    LaunchContext context;
  };
  // clang-format off
  const Case cases[] = {{16, LaunchContext::kScan}, {16, static_cast<LaunchContext>(7)},  {1, LaunchContext::kBrowser}, {31, LaunchContext::kScan},
                        {32, LaunchContext::kBrowser}, {33, LaunchContext::kScan}, {255, LaunchContext::kBrowser}};
  // clang-format on
  for (const Case& c : cases) {
    ShowLaunchError(c.code, c.context, &owner_);
    EXPECT_TRUE(boxes_.empty()) << "code " << c.code << " context " << static_cast<int>(c.context);
  }
}

}  // namespace
}  // namespace zevro
