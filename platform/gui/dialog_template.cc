#include "platform/gui/dialog_template.h"

#include <string>
#include <vector>

#include "platform/ascii_case.h"

namespace zevro {
namespace {

std::vector<const DialogTemplate*>& Templates() {
  static auto* templates = new std::vector<const DialogTemplate*>;
  return *templates;
}

}  // namespace

void RegisterDialogTemplate(const DialogTemplate& dialog) {
  for (const DialogTemplate*& known : Templates()) {
    if (EqualIgnoringAsciiCase(known->name, dialog.name)) {
      known = &dialog;
      return;
    }
  }
  Templates().push_back(&dialog);
}

const DialogTemplate* FindDialogTemplate(std::string_view name) {
  for (const DialogTemplate* known : Templates()) {
    if (EqualIgnoringAsciiCase(known->name, name)) return known;
  }
  return nullptr;
}

TRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int w, int h) {
  int left = x * units.width / 4;
  int top = y * units.height / 8;
  return TRect{left, top, left + w * units.width / 4, top + h * units.height / 8};
}

}  // namespace zevro
