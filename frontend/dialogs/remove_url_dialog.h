// The confirmation dialog "REMOVEURL" of the command "&Wis URL", and the
// values that the command keeps from one press to the next.
#ifndef ZEVRO_FRONTEND_DIALOGS_REMOVE_URL_DIALOG_H_
#define ZEVRO_FRONTEND_DIALOGS_REMOVE_URL_DIALOG_H_

#include <string>
#include <string_view>

#include "frontend/logic/cache_search.h"
#include "platform/gui/dialog.h"
#include "shared/short_string.h"

namespace zevro {

class TCacheWindow;

// What the removal command holds. The command sets both texts anew at every
// press; the search, with its one block buffer, serves every removal.
struct RemoveUrlState {
  // ClipboardText: the clipboard text as copied, in Windows-1252, up to its
  // first zero byte; at most 160 characters once accepted.
  std::string clipboard_text;
  // UrlToRemove: clipboard_text folded; empty when there is nothing to remove.
  ShortString url_to_remove;
  CacheIndexSearch search;
};

class TRemoveUrlDialog : public TDialog {
 public:
  // `parent` is the main window, whose cache directory, Env and program
  // files the removal uses; `state` outlives the dialog.
  TRemoveUrlDialog(TCacheWindow* parent, std::string_view template_name, RemoveUrlState& state);

  // The inherited set-up, then the clipboard text, as copied, in control 401.
  void SetupWindow() override;
  // "Ja" (also the Enter key, "Ja" being the default button): removes the
  // cached file of the URL, and only then ends the dialog with 1. "Nee",
  // Escape and the close box keep the platform's response: the dialog ends
  // with 2 and nothing is searched, read or deleted.
  void Ok(RTMessage msg) override;

 private:
  TCacheWindow& MainWindow() const;

  RemoveUrlState& state_;
};

}  // namespace zevro

#endif  // ZEVRO_FRONTEND_DIALOGS_REMOVE_URL_DIALOG_H_
