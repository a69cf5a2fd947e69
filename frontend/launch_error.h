// The Dutch messages for a program start that failed, shared by the two
// commands that start programs: the browser (context 1) and the scanner
// (context 2).
#ifndef ZEVRO_FRONTEND_LAUNCH_ERROR_H_
#define ZEVRO_FRONTEND_LAUNCH_ERROR_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace zevro {

// Launch contexts. Every value other than kBrowserContext selects the scan
// context's texts.
inline constexpr int kBrowserContext = 1;
inline constexpr int kScanContext = 2;

// The caption of every launch-error message.
inline constexpr std::string_view kLaunchErrorCaption = "Foutje !";

// One message box: its text and its type value (0x10, or 0x40 for the
// browser that already runs). The caption is kLaunchErrorCaption.
struct LaunchMessage {
  std::string_view text;
  unsigned type = 0;

  bool operator==(const LaunchMessage&) const = default;
};

// The message that `code` (what WinExec returned) shows in `context`, or
// nothing for the silent codes and for every code of 32 or more.
std::optional<LaunchMessage> LaunchErrorMessage(uint16_t code, int context);

}  // namespace zevro

#endif  // ZEVRO_FRONTEND_LAUNCH_ERROR_H_
