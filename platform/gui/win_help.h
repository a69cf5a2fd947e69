// WinHelp: shows a help file (a small HTML file) at its index in our help
// viewer, the program zevhelp beside the running executable. The viewer
// runs as a process of its own: it is not tied to the window that opened
// it and stays open when that program ends. While a viewer of the same file
// is open, WinHelp brings it up instead of starting another one. A file
// that cannot be opened is reported by the viewer itself, in its window.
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

// The viewer's file name beside the executable.
inline constexpr char kHelpViewerFileName[] = "/zevhelp";
// The viewer's option that names the window to open beside.
inline constexpr char kBesideOption[] = "--beside=";

// Shows `help_file` (HELP_INDEX, HELP_CONTENTS, HELP_CONTEXT: the top of the
// file), or closes its viewer (HELP_QUIT). `data` is not used. The viewer is
// started by its path with the help file as its last argument, never through
// a shell, and, for a shown `owner`, "--beside=X,Y,WIDTH,HEIGHT" before it:
// the frame of the owner's window on the screen, beside which the viewer
// opens. True when a viewer took the request or was started.
bool WinHelp(TWindow* owner, const std::string& help_file, unsigned command, unsigned long data);

// The viewer program WinHelp starts; by default zevhelp in the directory of
// the running executable. Tests may name another.
void SetHelpViewerProgram(std::string path);

// Tests: a hook that receives every call instead of the viewer.
struct WinHelpRecord {
  TWindow* owner = nullptr;
  std::string help_file;
  unsigned command = 0;
  unsigned long data = 0;
};
using WinHelpHook = std::function<bool(const WinHelpRecord&)>;
void SetWinHelpHook(WinHelpHook hook);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_WIN_HELP_H_
