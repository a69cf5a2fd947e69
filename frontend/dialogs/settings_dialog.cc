#include "frontend/dialogs/settings_dialog.h"

#include <optional>
#include <string>

#include "frontend/dialogs/cache_window.h"
#include "frontend/logic/error_caption.h"
#include "frontend/logic/front_end_settings.h"
#include "frontend/resources/resource_ids.h"
#include "platform/gui/dialog_items.h"
#include "platform/gui/message_box.h"
#include "platform/profile.h"
#include "shared/settings.h"

namespace zevro {
namespace {

// The check boxes and the option keys they show, in the order the set-up
// reads them.
struct OptionBox {
  int id;
  std::string_view key;
};
constexpr OptionBox kOptionBoxes[] = {
    {kShowLocalNameBox, kShowLocalNameKey},
    {kShowTypeBox, kShowTypeKey},
    {kExtractTitleBox, kExtractTitleKey},
};

}  // namespace

TSettingsDialog::TSettingsDialog(TCacheWindow* parent, std::string_view template_name)
    : TDialog(parent, template_name) {}

TCacheWindow& TSettingsDialog::MainWindow() const { return *static_cast<TCacheWindow*>(Parent()); }

void TSettingsDialog::SetupWindow() {
  const std::optional<std::string> path = SettingsFilePath(MainWindow().module_path());
  TDialog::SetupWindow();
  for (int id : {kCacheDirectoryEdit, kResultDirectoryEdit, kBrowserPathEdit}) {
    SendDlgItemMessage(*this, id, EM_LIMITTEXT, kMaxPathSetting, 0);
  }
  SetDlgItemText(*this, kCacheDirectoryEdit, MainWindow().CacheDirectory());
  SetDlgItemText(*this, kResultDirectoryEdit, MainWindow().ResultDirectory());
  SetDlgItemText(*this, kBrowserPathEdit, MainWindow().BrowserPath());
  for (const OptionBox& box : kOptionBoxes) {
    int state =
        path ? GetPrivateProfileInt(MainWindow().env(), kSettingsSection, box.key, 0, *path) : 0;
    CheckDlgButton(*this, box.id, static_cast<unsigned>(state));
  }
}

bool TSettingsDialog::CanClose() {
  bool answer = TDialog::CanClose();
  // Each field is taken whole, as it shows: typing stops at 80 characters,
  // but the program's own default (the program directory) may be longer,
  // and a cut path would name another directory.
  // All three tests run, in this order, whatever the earlier ones gave.
  std::string errors[3];
  errors[0] = DirectoryError(MainWindow().env(), GetDlgItemText(*this, kCacheDirectoryEdit));
  if (!errors[0].empty()) MessageBox(this, errors[0], kErrorCaption, MB_OK | MB_ICONHAND);
  errors[1] = DirectoryError(MainWindow().env(), GetDlgItemText(*this, kResultDirectoryEdit));
  if (!errors[1].empty()) MessageBox(this, errors[1], kErrorCaption, MB_OK | MB_ICONHAND);
  errors[2] = BrowserFileError(GetDlgItemText(*this, kBrowserPathEdit));
  if (!errors[2].empty()) MessageBox(this, errors[2], kErrorCaption, MB_OK | MB_ICONHAND);
  for (const std::string& error : errors) {
    if (!error.empty()) answer = false;
  }
  if (answer) SaveSettings();
  return answer;
}

void TSettingsDialog::SaveSettings() {
  SettingsForm form;
  form.cache_directory = GetDlgItemText(*this, kCacheDirectoryEdit);
  form.result_directory = GetDlgItemText(*this, kResultDirectoryEdit);
  form.browser_path = GetDlgItemText(*this, kBrowserPathEdit);
  form.show_type = IsDlgButtonChecked(*this, kShowTypeBox);
  form.extract_title = IsDlgButtonChecked(*this, kExtractTitleBox);
  form.show_local_name = IsDlgButtonChecked(*this, kShowLocalNameBox);
  SaveFrontEndSettings(MainWindow().env(), MainWindow().module_path(), form,
                       MainWindow().settings());
}

}  // namespace zevro
