// The application object of zevrowin and the program's run from start-up
// to exit.
#ifndef ZEVRO_FRONTEND_DIALOGS_ZEVRO_APP_H_
#define ZEVRO_FRONTEND_DIALOGS_ZEVRO_APP_H_

#include "frontend/dialogs/cache_window.h"
#include "frontend/logic/front_end_settings.h"
#include "platform/gui/application.h"

namespace zevro {

class TZevroApp : public TApplication {
 public:
  // Registers the front end's resources. `context` is handed to the main
  // window (the real Env and executable path in the program; a temporary
  // program directory in tests).
  TZevroApp(int& argc, char** argv, FrontEndContext context);

  TCacheWindow* cache_window() const { return static_cast<TCacheWindow*>(main_window()); }

 protected:
  // The main window: a TCacheWindow for the template "CACHE".
  void InitMainWindow() override;

 private:
  FrontEndContext context_;
};

// The whole program: the 3-D look, the application and its message loop.
// Returns the exit status.
int RunZevro(int argc, char** argv);

}  // namespace zevro

#endif  // ZEVRO_FRONTEND_DIALOGS_ZEVRO_APP_H_
