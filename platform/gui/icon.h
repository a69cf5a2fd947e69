// Icon resources: small palette pictures that programs register by name and
// the layer loads as window icons, draws with DrawIcon and shows in SS_ICON
// statics.
#ifndef ZEVRO_PLATFORM_GUI_ICON_H_
#define ZEVRO_PLATFORM_GUI_ICON_H_

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zevro {

// One picture: `rows` holds `height` strings of `width` characters each.
// A character '0'..'9' or 'A'..'F' is an index into `palette`; any other
// character is a transparent pixel.
struct IconResource {
  std::string_view name;  // matched without regard to case
  int width = 32;
  int height = 32;
  std::array<uint32_t, 16> palette{};  // 0x00RRGGBB
  std::span<const std::string_view> rows;
};

using HICON = const IconResource*;

// Registers an icon (static data that outlives the program); a later icon
// of the same name replaces it.
void RegisterIcon(const IconResource& icon);
// The registered icon, or nullptr.
HICON LoadIcon(std::string_view name);

// The colour of pixel (x, y) as 0xAARRGGBB (alpha 0 for transparent), or 0
// outside the picture. Used to build images and by tests.
uint32_t IconPixel(const IconResource& icon, int x, int y);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_ICON_H_
