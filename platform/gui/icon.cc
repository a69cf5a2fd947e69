/*
 * Keeps a process-wide list of icon pointers with one entry per name, and turns the characters of
 * a picture into colours.
 */
#include "platform/gui/icon.h"

#include <vector>

#include "platform/ascii_case.h"

namespace zevro {
namespace {

std::vector<HICON>& Icons() {
  // Never deleted, so the list stays usable while static objects are destroyed.
  static auto* icons = new std::vector<HICON>;
  return *icons;
}

int PaletteIndex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void RegisterIcon(const IconResource& icon) {
  for (HICON& known : Icons()) {
    if (EqualIgnoringAsciiCase(known->name, icon.name)) {
      // Only the list entry changes: an HICON loaded earlier still points to the old picture.
      known = &icon;
      return;
    }
  }
  Icons().push_back(&icon);
}

HICON LoadIcon(std::string_view name) {
  for (HICON known : Icons()) {
    if (EqualIgnoringAsciiCase(known->name, name)) return known;
  }
  return nullptr;
}

uint32_t IconPixel(const IconResource& icon, int x, int y) {
  if (x < 0 || y < 0 || x >= icon.width || y >= icon.height) return 0;
  // Rows may be fewer or shorter than the stated size; the missing pixels are transparent.
  if (static_cast<size_t>(y) >= icon.rows.size()) return 0;
  std::string_view row = icon.rows[static_cast<size_t>(y)];
  if (static_cast<size_t>(x) >= row.size()) return 0;
  int index = PaletteIndex(row[static_cast<size_t>(x)]);
  if (index < 0) return 0;
  return 0xFF000000u | (icon.palette[static_cast<size_t>(index)] & 0x00FFFFFFu);
}

}  // namespace zevro
