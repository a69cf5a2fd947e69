// zevshot DIR [PROGRAM_DIR]: renders the front end's main window, about box
// and settings dialog offscreen (no display needed) into main_window.png,
// about_box.png and settings_dialog.png in DIR, for the documentation. The
// windows are those of zevrowin, set up as zevrowin would be in the program
// directory PROGRAM_DIR (by default the one zevshot lies in): its settings,
// or the prompts and PROGRAM_DIR itself as the result directory when it has
// none. Status 0 when every picture was written, 1 when one was not, 2 for
// wrong arguments.
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/dialogs/zevro_app.h"
#include "platform/env.h"
#include "platform/gui/ctl3d.h"
#include "platform/module_path.h"
#include "shared/program_files.h"
#include "tools/screenshots/screenshots.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fputs("usage: zevshot DIR [PROGRAM_DIR]\n", stderr);
    return 2;
  }
  const std::string module_path = argc == 3
                                      ? std::string(argv[2]) + std::string(zevro::kFrontEndFileName)
                                      : zevro::ModuleFileName();
  // Pictures are rendered without a display.
  static char platform_option[] = "-platform";
  static char offscreen[] = "offscreen";
  std::vector<char*> qt_args = {argv[0], platform_option, offscreen, nullptr};
  int qt_argc = static_cast<int>(qt_args.size()) - 1;

  zevro::Ctl3dRegister();
  zevro::Ctl3dAutoSubclass();
  int status = 0;
  {
    zevro::TZevroApp app(qt_argc, qt_args.data(),
                         zevro::FrontEndContext{&zevro::PosixEnv(), module_path});
    status = zevro::WriteScreenshots(app, argv[1]) ? 0 : 1;
  }
  zevro::Ctl3dUnregister();
  return status;
}
