// The settings dialog "CONFIGURATION": shows the front end's paths and the
// options from the settings file, tests the paths on "&Ok" and saves them.
#ifndef ZEVRO_FRONTEND_DIALOGS_SETTINGS_DIALOG_H_
#define ZEVRO_FRONTEND_DIALOGS_SETTINGS_DIALOG_H_

#include <string_view>

#include "platform/gui/dialog.h"

namespace zevro {

class TCacheWindow;

class TSettingsDialog : public TDialog {
 public:
  // `parent` is the main window, whose settings state the dialog shows and
  // changes.
  TSettingsDialog(TCacheWindow* parent, std::string_view template_name);

  // Fills the edit fields from the settings state (at most 80 characters may
  // be typed into each) and the check boxes from the settings file.
  void SetupWindow() override;
  // Runs the three tests, each showing its message when it fails, and saves
  // when all pass. False keeps the dialog open.
  bool CanClose() override;
  // Writes the dialog's values to the settings file and the settings state,
  // and sets Configured.
  virtual void SaveSettings();

 private:
  TCacheWindow& MainWindow() const;
};

}  // namespace zevro

#endif  // ZEVRO_FRONTEND_DIALOGS_SETTINGS_DIALOG_H_
