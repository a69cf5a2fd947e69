// WinHelp: our help viewer, a window of its own that shows a help file (a
// small HTML file) at its index. A file that cannot be opened is reported
// by the viewer itself, in its window. The viewer stays open on its own; it
// is not tied to the window that opened it.
#ifndef ZEVRO_PLATFORM_GUI_WIN_HELP_H_
#define ZEVRO_PLATFORM_GUI_WIN_HELP_H_

#include <functional>
#include <string>

#include "platform/gui/window.h"

namespace zevro {

inline constexpr unsigned HELP_CONTEXT = 0x0001;
inline constexpr unsigned HELP_QUIT = 0x0002;
inline constexpr unsigned HELP_INDEX = 0x0003;
inline constexpr unsigned HELP_CONTENTS = 0x0003;

// The largest help file the viewer reads.
inline constexpr long long kMaxHelpFileBytes = 1 << 20;

// Opens the viewer on `help_file` (HELP_INDEX, HELP_CONTENTS, HELP_CONTEXT:
// the top of the file), or closes it (HELP_QUIT). `data` is not used. True
// when the viewer ran.
bool WinHelp(TWindow* owner, const std::string& help_file, unsigned command, unsigned long data);

// Tests: a hook that receives every call instead of the viewer.
struct WinHelpRecord {
  TWindow* owner = nullptr;
  std::string help_file;
  unsigned command = 0;
  unsigned long data = 0;
};
using WinHelpHook = std::function<bool(const WinHelpRecord&)>;
void SetWinHelpHook(WinHelpHook hook);

// Closes the viewer if it is open (at the end of the application).
void CloseHelpViewer();

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_WIN_HELP_H_
