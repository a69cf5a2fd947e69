/*
 * Keeps a process-wide list of dialog templates by pointer and converts dialog units to pixels
 * with rounded integer arithmetic.
 */
#include "platform/gui/dialog_template.h"

#include <cstdint>
#include <limits>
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

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  int64_t product = int64_t{a} * b;
  int64_t divisor = c;
  if (divisor < 0) {
    product = -product;
    divisor = -divisor;
  }
  // Moving the product half a divisor away from zero turns truncation into rounding: 5 * 6 / 4
  // gives (30 + 2) / 4 = 8, and -5 * 6 / 4 gives -32 / 4 = -8.
  int64_t half = divisor / 2;
  int64_t result = (product >= 0 ? product + half : product - half) / divisor;
  if (result > std::numeric_limits<int>::max() || result < -std::numeric_limits<int>::max()) {
    return -1;
  }
  return static_cast<int>(result);
}

TRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int w, int h) {
  int left = MulDiv(x, units.width, 4);
  int top = MulDiv(y, units.height, 8);
  // Rounding the width apart from x keeps equal items equally wide. With base width 6, x = 1 and w
  // = 1 put right at 2 + 2 = 4, whereas converting their sum would give 3.
  return TRect{left, top, left + MulDiv(w, units.width, 4), top + MulDiv(h, units.height, 8)};
}

}  // namespace zevro
