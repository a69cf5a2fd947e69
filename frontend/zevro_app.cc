/*
 * Starts the front end, or with exactly `--screenshot` and a target writes its pictures, and
 * returns the exit status. The TZevroApp constructor registers the resources, so they are in place
 * when InitMainWindow creates the window by template name.
 */
#include "frontend/zevro_app.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/resources/resources.h"
#include "frontend/screenshots.h"
#include "platform/gui/ctl3d.h"
#include "platform/module_path.h"

namespace zevro {

TZevroApp::TZevroApp(int& argc, char** argv, FrontEndContext context)
    : TApplication(kCacheName, argc, argv), context_(std::move(context)) {
  RegisterZevroResources();
}

void TZevroApp::InitMainWindow() { SetMainWindow(new TCacheWindow(nullptr, kCacheName, context_)); }

int RunZevro(int argc, char** argv) {
  bool screenshot = argc == 3 && std::string_view(argv[1]) == "--screenshot";
  // Pictures are rendered without a display.
  static char platform_option[] = "-platform";
  static char offscreen[] = "offscreen";
  std::vector<char*> qt_args = {argv[0]};
  if (screenshot) {
    qt_args.push_back(platform_option);
    qt_args.push_back(offscreen);
  } else {
    for (int i = 1; i < argc; ++i) qt_args.push_back(argv[i]);
  }
  // Counted before the closing null is added, since argc leaves that out of argv too.
  int qt_argc = static_cast<int>(qt_args.size());
  qt_args.push_back(nullptr);

  Ctl3dRegister();
  Ctl3dAutoSubclass();
  int status = 0;
  {
    // The inner block ends the application before Ctl3dUnregister runs.
    TZevroApp app(qt_argc, qt_args.data(), FrontEndContext{&PosixEnv(), ModuleFileName()});
    if (screenshot) {
      status = WriteScreenshots(app, argv[2]) ? 0 : 1;
    } else {
      status = app.Run();
    }
  }
  Ctl3dUnregister();
  return status;
}

}  // namespace zevro
