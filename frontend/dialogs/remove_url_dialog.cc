#include "frontend/dialogs/remove_url_dialog.h"

#include "frontend/dialogs/cache_window.h"
#include "frontend/logic/removal.h"
#include "frontend/resources/resource_ids.h"
#include "platform/ansi.h"
#include "platform/gui/dialog_items.h"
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
  // Silent whatever happens; the result only tells tests.
  RemoveCachedFile(window.env(), window.CacheDirectory(), state_.url_to_remove,
                   window.ProgramFile(kIndexFileName).file, state_.search);
  TDialog::Ok(msg);
}

}  // namespace zevro
