// MessageBox: the hook gets every box; without a display a box is one line
// on standard error.
#include "platform/gui/message_box.h"

#include <gtest/gtest.h>

#include <vector>

namespace zevro {
namespace {

TEST(MessageBoxTest, HookReceivesEveryBoxAndAnswersIt) {
  std::vector<MessageBoxRecord> boxes;
  SetMessageBoxHook([&](const MessageBoxRecord& box) {
    boxes.push_back(box);
    return IDNO;
  });
  auto* owner = reinterpret_cast<TWindow*>(0x1234);
  EXPECT_EQ(MessageBox(owner, "Map niet gevonden:\r/x", "Foutje !", MB_OK | MB_ICONHAND), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "vraag", "Zevro", 0x50), IDNO);
  SetMessageBoxHook({});
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].text, "Map niet gevonden:\r/x");
  EXPECT_EQ(boxes[0].caption, "Foutje !");
  EXPECT_EQ(boxes[0].type, 0x10u);
  EXPECT_EQ(boxes[1].type, 0x50u);
}

TEST(MessageBoxTest, WithoutDisplayWritesCaptionAndTextToStandardError) {
  // The tests run on the offscreen platform, which draws nowhere.
  testing::internal::CaptureStderr();
  int answer = MessageBox(nullptr, "Map niet gevonden:\r/x", "Foutje !", MB_OKCANCEL);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Foutje !: Map niet gevonden:\n/x\n");
  EXPECT_EQ(answer, IDOK);
}

}  // namespace
}  // namespace zevro
