#include "platform/gui/win_help.h"

#include <utility>

#include "platform/gui/help_link.h"
#include "platform/gui/qt_bridge.h"
#include "platform/gui/window_placement.h"
#include "platform/module_path.h"
#include "platform/program_start.h"

namespace zevro {
namespace {

WinHelpHook& Hook() {
  static auto* hook = new WinHelpHook;
  return *hook;
}

std::string& ViewerProgram() {
  static auto* program = new std::string;
  return *program;
}

std::string DefaultViewerProgram() {
  std::string module = ModuleFileName();
  size_t slash = module.rfind('/');
  if (slash == std::string::npos) return {};
  // The constant brings its own slash: "/opt/app/prog" gives "/opt/app/zevhelp", and "/prog" gives
  // "/zevhelp".
  return module.substr(0, slash) + kHelpViewerFileName;
}

}  // namespace

void SetWinHelpHook(WinHelpHook hook) { Hook() = std::move(hook); }

void SetHelpViewerProgram(std::string path) { ViewerProgram() = std::move(path); }

bool WinHelp(TWindow* owner, const std::string& help_file, unsigned command, unsigned long data) {
  if (Hook()) return Hook()(WinHelpRecord{owner, help_file, command, data});
  if (command == HELP_QUIT) return SendHelpRequest(help_file, kHelpQuit);
  if (SendHelpRequest(help_file, kHelpShow)) return true;
  const std::string viewer = ViewerProgram().empty() ? DefaultViewerProgram() : ViewerProgram();
  if (viewer.empty()) return false;
  std::vector<std::string> arguments;
  if (QWidget* widget = owner == nullptr ? nullptr : WidgetOf(*owner)) {
    if (widget->window()->isVisible()) {
      const QRect frame = widget->window()->frameGeometry();
      arguments.push_back(std::string(kBesideOption) +
                          FormatScreenRect({frame.x(), frame.y(), frame.width(), frame.height()}));
    }
  }
  arguments.push_back(help_file);
  return PosixProgramStarter().WinExec(viewer, arguments, SW_SHOWNORMAL) > kLaunchErrorLimit;
}

}  // namespace zevro
