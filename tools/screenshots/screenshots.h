// Pictures of the front end's windows for the documentation.
#ifndef ZEVRO_TOOLS_SCREENSHOTS_SCREENSHOTS_H_
#define ZEVRO_TOOLS_SCREENSHOTS_SCREENSHOTS_H_

#include <string>

#include "frontend/dialogs/zevro_app.h"

namespace zevro {

// Makes the main window, the about box and the settings dialog (without
// running them) and writes main_window.png, about_box.png and
// settings_dialog.png into `directory`. False, with a line on standard
// error, when a picture could not be made or written.
bool WriteScreenshots(TZevroApp& app, const std::string& directory);

}  // namespace zevro

#endif  // ZEVRO_TOOLS_SCREENSHOTS_SCREENSHOTS_H_
