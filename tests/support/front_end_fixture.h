// A front end in a temporary program directory, with every message box and
// help call recorded and the modal dialogs handed to the test.
#ifndef ZEVRO_TESTS_SUPPORT_FRONT_END_FIXTURE_H_
#define ZEVRO_TESTS_SUPPORT_FRONT_END_FIXTURE_H_

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/dialogs/zevro_app.h"
#include "platform/gui/message_box.h"
#include "platform/gui/win_help.h"
#include "tests/support/gui_input.h"
#include "tests/support/test_program_dir.h"

namespace zevro {

class FrontEndTest : public testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxHook([this](const MessageBoxRecord& box) {
      boxes_.push_back(box);
      return IDOK;
    });
    SetWinHelpHook([this](const WinHelpRecord& call) {
      help_calls_.push_back(call);
      return true;
    });
  }
  void TearDown() override {
    app_.reset();
    SetMessageBoxHook({});
    SetExecDialogHook({});
    SetWinHelpHook({});
  }

  // The application with its main window made and set up.
  TCacheWindow& Start() {
    app_ =
        std::make_unique<TZevroApp>(argc_, argv_, FrontEndContext{&PosixEnv(), dir_.module_path()});
    EXPECT_TRUE(app_->InitInstance());
    return *app_->cache_window();
  }

  // Presses "&Instellen" and hands the settings dialog to `drive`. True when
  // the dialog was still open after `drive` (the layer then ends it).
  bool DriveSettings(const std::function<void(TDialog&)>& drive) {
    bool left_open = false;
    bool seen = false;
    SetExecDialogHook([&](TDialog& dialog) {
      if (dialog.TemplateName() != "CONFIGURATION") return;
      seen = true;
      drive(dialog);
      left_open = dialog.IsRunning();
    });
    ClickDlgItem(*app_->main_window(), 102);
    SetExecDialogHook({});
    EXPECT_TRUE(seen) << "no settings dialog opened";
    return left_open;
  }

  TestProgramDir dir_;
  int argc_ = 1;
  char name_[10] = "zevrowin";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<TZevroApp> app_;
  std::vector<MessageBoxRecord> boxes_;
  std::vector<WinHelpRecord> help_calls_;
};

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_FRONT_END_FIXTURE_H_
