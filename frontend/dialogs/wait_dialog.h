// The wait dialog "PLEASEWAIT", shown modally while the scanner runs. Every
// 400 ms it looks for the busy marker; once the scanner has deleted it, the
// dialog ends itself through its OK response (result 1). Escape and the
// close box end it with 2 and leave the scanner running.
#ifndef ZEVRO_FRONTEND_DIALOGS_WAIT_DIALOG_H_
#define ZEVRO_FRONTEND_DIALOGS_WAIT_DIALOG_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/gui/dialog.h"

namespace zevro {

class TCacheWindow;

// The timer of the wait dialog and its period.
inline constexpr unsigned kWaitTimerId = 15;
inline constexpr unsigned kWaitTimerPeriodMs = 400;
// The number of dots after which the count starts again at one.
inline constexpr int kMaxDotCount = 5;

class TWaitDialog : public TDialog {
 public:
  // `parent` is the main window, which gives the program directory and the
  // file layer.
  TWaitDialog(TCacheWindow* parent, std::string_view template_name);

  // The platform's set-up, then the marker's path, timer 15 at 400 ms and
  // DotCount 1. The marker itself was created before the scanner started;
  // it is not created again here.
  void SetupWindow() override;
  // The tick (WM_TIMER; the timer id is not looked at): when the marker is
  // gone, ends the dialog through the OK response; then, on every tick,
  // shows DotCount dots in control 103 and counts on, 5 wrapping to 1.
  void WMTimer(RTMessage msg);
  // Kills timer 15, then the inherited response.
  void WMDestroy(RTMessage msg) override;

  // The marker's path; nullopt when the location rule names no file.
  const std::optional<std::string>& BusyMarkerPath() const { return busy_marker_path_; }
  // The number of dots that the next tick shows, 1 to 5.
  int DotCount() const { return dot_count_; }

 private:
  TCacheWindow& MainWindow() const;

  std::optional<std::string> busy_marker_path_;
  int dot_count_ = 1;
};

}  // namespace zevro

#endif  // ZEVRO_FRONTEND_DIALOGS_WAIT_DIALOG_H_
