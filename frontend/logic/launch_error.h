// The Dutch messages for a program start that failed, shared by the two
// commands that start programs: the browser and the scanner.
#ifndef ZEVRO_FRONTEND_LOGIC_LAUNCH_ERROR_H_
#define ZEVRO_FRONTEND_LOGIC_LAUNCH_ERROR_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace zevro {

// The two commands that start programs. Every value other than kBrowser
// selects the scan's texts.
enum class LaunchContext : int {
  kBrowser = 1,
  kScan = 2,
};

// One message box: its text and its type value (MB_OK | MB_ICONHAND, or
// MB_OK | MB_ICONINFORMATION for the browser that already runs). The
// caption is kErrorCaption.
struct LaunchMessage {
  std::string_view text;
  unsigned type = 0;

  bool operator==(const LaunchMessage&) const = default;
};

// The message that `code` (what WinExec returned) shows in `context`, or
// nothing for the silent codes and for every code of 32 or more.
std::optional<LaunchMessage> LaunchErrorMessage(uint16_t code, LaunchContext context);

}  // namespace zevro

#endif  // ZEVRO_FRONTEND_LOGIC_LAUNCH_ERROR_H_
