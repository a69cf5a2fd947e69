// The command of button 104: the report in the browser.
#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/dialogs/cache_window.h"
#include "frontend/dialogs/show_launch_error.h"
#include "frontend/logic/launch_error.h"
#include "platform/program_start.h"
#include "shared/program_files.h"

namespace zevro {
namespace {

// The launch result while no start has been tried: no launch-error message.
constexpr uint16_t kLaunchNotTried = 255;

}  // namespace

void TCacheWindow::RunBrowser(RTMessage msg) {
  uint16_t result = kLaunchNotTried;
  if (Configured()) {
    // The browser gets the whole report path as its one argument: nothing
    // is cut, and no shell splits it at spaces.
    result = starter().WinExec(BrowserPath(), {ResultDirectory() + std::string(kReportFileName)},
                               SW_SHOWNORMAL);
  } else {
    // Not even a save in the settings dialog starts the browser from here.
    AskToConfigure(msg);
  }
  if (result < kLaunchErrorLimit) ShowLaunchError(result, LaunchContext::kBrowser, this);
}

}  // namespace zevro
