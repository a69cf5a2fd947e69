#include "frontend/dialogs/remove_url_dialog.h"

#include "frontend/dialogs/cache_window.h"
#include "frontend/logic/error_caption.h"
#include "frontend/logic/removal.h"
#include "frontend/resources/resource_ids.h"
#include "platform/ansi.h"
#include "platform/gui/dialog_items.h"
#include "platform/gui/message_box.h"
#include "shared/program_files.h"

namespace zevro {

TRemoveUrlDialog::TRemoveUrlDialog(TCacheWindow* parent, std::string_view template_name,
                                   RemoveUrlState& state)
    : TDialog(parent, template_name), state_(state) {}

TCacheWindow& TRemoveUrlDialog::MainWindow() const { return *static_cast<TCacheWindow*>(Parent()); }

void TRemoveUrlDialog::SetupWindow() {
  TDialog::SetupWindow();
  SetDlgItemText(*this, kRemoveUrlEdit, AnsiToUtf8(state_.clipboard_text));
}

void TRemoveUrlDialog::Ok(RTMessage msg) {
  TCacheWindow& window = MainWindow();
  // Silent but for a cached file that stays because it may not be deleted.
  // The path as the user knows it: the cache directory as set, the local
  // name from the cache index in Windows-1252.
  ShortString name;
  if (RemoveCachedFile(window.env(), window.CacheDirectory(), state_.url_to_remove,
                       window.ProgramFile(kIndexFileName).file, state_.search,
                       &name) == RemovalResult::kDeleteRefused) {
    MessageBox(
        this,
        std::string(kNotDeletedText) + window.CacheDirectory() + "/" + AnsiToUtf8(name.view()),
        kErrorCaption, kNotDeletedType);
  }
  TDialog::Ok(msg);
}

}  // namespace zevro
