/*
 * Renders three windows to PNG files in turn: the main window first, since both dialogs are made
 * with it as their parent, and it is destroyed last, after they are gone. A failed picture makes
 * the result false but does not keep the later ones from being tried.
 */
#include "tools/screenshots/screenshots.h"

#include <cstdio>
#include <memory>

#include "frontend/dialogs/settings_dialog.h"
#include "frontend/resources/resource_ids.h"
#include "platform/gui/window_image.h"

namespace zevro {
namespace {

bool Save(TWindow& window, const std::string& path) {
  if (SaveWindowImage(window, path)) return true;
  std::fprintf(stderr, "zevshot: kan %s niet schrijven\n", path.c_str());
  return false;
}

// Makes `dialog` as a window of its own (not run), saves its picture and
// destroys it again.
bool SaveDialog(std::unique_ptr<TDialog> dialog, const std::string& path) {
  if (!dialog->Create()) return false;
  dialog->Show();
  bool ok = Save(*dialog, path);
  dialog->Destroy();
  return ok;
}

}  // namespace

bool WriteScreenshots(TZevroApp& app, const std::string& directory) {
  if (!app.InitInstance()) return false;
  TCacheWindow& main = *app.cache_window();
  bool ok = Save(main, directory + "/main_window.png");
  // The call stands left of `&& ok` so that it runs even after an earlier failure; with `ok` first
  // it would be skipped.
  ok = SaveDialog(std::make_unique<TDialog>(&main, kAboutBoxTemplate),
                  directory + "/about_box.png") &&
       ok;
  ok = SaveDialog(std::make_unique<TSettingsDialog>(&main, kConfigurationTemplate),
                  directory + "/settings_dialog.png") &&
       ok;
  main.Destroy();
  return ok;
}

}  // namespace zevro
