#include "frontend/dialogs/wait_dialog.h"

#include <string>

#include "frontend/dialogs/cache_window.h"
#include "frontend/resources/resource_ids.h"
#include "platform/gui/dialog_items.h"
#include "platform/gui/timer.h"
#include "shared/program_files.h"

namespace zevro {

TWaitDialog::TWaitDialog(TCacheWindow* parent, std::string_view template_name)
    : TDialog(parent, template_name) {
  BindMessage(WM_TIMER, &TWaitDialog::WMTimer);
}

TCacheWindow& TWaitDialog::MainWindow() const { return *static_cast<TCacheWindow*>(Parent()); }

void TWaitDialog::SetupWindow() {
  TDialog::SetupWindow();
  busy_marker_path_ = MainWindow().ProgramFile(kBusyMarkerName).file;
  // Without a timer the dialog ends only when the user closes it.
  SetTimer(*this, kWaitTimerId, kWaitTimerPeriodMs);
  dot_count_ = 1;
}

void TWaitDialog::WMTimer(RTMessage msg) {
  // A path that names no file never counts as the marker (the empty path
  // would count as existing).
  const bool marker_present = busy_marker_path_ && !busy_marker_path_->empty() &&
                              FileExists(MainWindow().env(), *busy_marker_path_);
  // The dialog closes once this tick has returned, so the dots still move.
  if (!marker_present) Ok(msg);
  SetDlgItemText(*this, kWaitDotsText, std::string(static_cast<size_t>(dot_count_), '.'));
  dot_count_ = dot_count_ == kMaxDotCount ? 1 : dot_count_ + 1;
}

void TWaitDialog::WMDestroy(RTMessage msg) {
  KillTimer(*this, kWaitTimerId);
  TDialog::WMDestroy(msg);
}

}  // namespace zevro
