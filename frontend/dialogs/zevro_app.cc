/*
 * Brackets the application's life between registering and unregistering the 3-D look; the
 * application keeps the context and hands it to the main window it creates.
 */
#include "frontend/dialogs/zevro_app.h"

#include "frontend/resources/resources.h"
#include "platform/gui/ctl3d.h"
#include "platform/module_path.h"

namespace zevro {

TZevroApp::TZevroApp(int& argc, char** argv, FrontEndContext context)
    : TApplication(kCacheName, argc, argv), context_(std::move(context)) {
  RegisterZevroResources();
}

void TZevroApp::InitMainWindow() { SetMainWindow(new TCacheWindow(nullptr, kCacheName, context_)); }

int RunZevro(int argc, char** argv) {
  Ctl3dRegister();
  Ctl3dAutoSubclass();
  // Declared outside the block, so it outlives the application, which is destroyed before
  // Ctl3dUnregister runs.
  int status = 0;
  {
    TZevroApp app(argc, argv, FrontEndContext{&PosixEnv(), ModuleFileName()});
    status = app.Run();
  }
  Ctl3dUnregister();
  return status;
}

}  // namespace zevro
