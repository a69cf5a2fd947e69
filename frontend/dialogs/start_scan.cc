// The command of button 101: start the scanner and wait for it.
#include <cstdint>
#include <optional>
#include <string>

#include "frontend/dialogs/cache_window.h"
#include "frontend/dialogs/show_launch_error.h"
#include "frontend/dialogs/wait_dialog.h"
#include "frontend/logic/launch_error.h"
#include "frontend/resources/resource_ids.h"
#include "platform/gui/application.h"
#include "platform/program_start.h"
#include "shared/busy_marker.h"
#include "shared/program_files.h"

namespace zevro {

void TCacheWindow::StartScan(RTMessage msg) {
  if (!Configured()) {
    // Not even a save in the settings dialog starts the scan from here.
    AskToConfigure(msg);
    return;
  }
  const std::optional<std::string> scanner = ProgramFile(kScannerFileName).file;
  const std::optional<std::string> marker = ProgramFile(kBusyMarkerName).file;
  // A marker that is there already (left by a run that ended early, or of a
  // scan still running) is not this press's to remove.
  const bool marker_was_there = marker && env().EntryExists(*marker);
  // The scanner runs side by side with us and may finish at once, so the
  // marker it deletes at its end must exist before it starts. Failures show
  // later: the first tick finds no marker and ends the wait.
  if (marker) CreateBusyMarker(env(), *marker);
  // A path that names no file is a missing scanner; it is not started.
  const uint16_t result =
      scanner ? starter().WinExec(*scanner, {}, SW_SHOWNORMAL) : kLaunchFileNotFound;
  if (result <= kLaunchErrorLimit) {
    // A failed start (below 32) and the odd result 32 open no wait dialog,
    // so the marker this press made does not stay behind; a scanner that
    // did start finds it gone, which is no error.
    if (marker && !marker_was_there) DeleteBusyMarker(env(), *marker);
    if (result < kLaunchErrorLimit) ShowLaunchError(result, LaunchContext::kScan, this);
    return;
  }
  GetApplication()->ExecDialog(new TWaitDialog(this, kPleaseWaitTemplate));
}

}  // namespace zevro
