#include "platform/gui/dialog_template.h"

#include <string>
#include <vector>

namespace zevro {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::vector<const DialogTemplate*>& Templates() {
  static auto* templates = new std::vector<const DialogTemplate*>;
  return *templates;
}

}  // namespace

void RegisterDialogTemplate(const DialogTemplate& dialog) {
  for (const DialogTemplate*& known : Templates()) {
    if (SameName(known->name, dialog.name)) {
      known = &dialog;
      return;
    }
  }
  Templates().push_back(&dialog);
}

const DialogTemplate* FindDialogTemplate(std::string_view name) {
  for (const DialogTemplate* known : Templates()) {
    if (SameName(known->name, name)) return known;
  }
  return nullptr;
}

TRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int w, int h) {
  int left = x * units.width / 4;
  int top = y * units.height / 8;
  return TRect{left, top, left + w * units.width / 4, top + h * units.height / 8};
}

}  // namespace zevro
