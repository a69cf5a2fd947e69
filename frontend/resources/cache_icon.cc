#include "frontend/resources/resources.h"

namespace zevro {
namespace {

// A file cabinet of the cache with a magnifying glass over it. Each
// character is an index into the palette below; a blank is transparent.
// clang-format off
constexpr std::string_view kRows[] = {
    "                                ",
    "  00000000000000000000          ",
    "  0FFFFFFFFFFFFFFFFFF0          ",
    "  0F777777777777777770          ",
    "  0F78888888888888F770          ",
    "  0F78777777777777F770          ",
    "  0F787770BBBB0777F770          ",
    "  0F78777000000777F770          ",
    "  0F78777777777777F88888        ",
    "  0F7878888888888880000088      ",
    "  0F7FFFFFFFFFFF80000000008     ",
    "  0F777777777778000FFFFE000     ",
    "  0F77777777778000FFFFEEE000    ",
    "  0F7888888888800FFFFEEEEE00    ",
    "  0F787777777800FFFFEEEEEEE00   ",
    "  0F787770BBB800FFFEEEEEEEE00   ",
    "  0F787770000800FFEEEEEEEEE00   ",
    "  0F787777777800FEEEEEEEEEE00   ",
    "  0F787888888800EEEEEEEEEEE00   ",
    "  0F7FFFFFFFFF800EEEEEEEEE00    ",
    "  0F77777777778000EEEEEEE000    ",
    "  0F777777777778000EEEEE01100   ",
    "  0F7888888888888000000001100   ",
    "  0F78777777777777F00000  1100  ",
    "  0F787770BBBB0777F770    1100  ",
    "  0F78777000000777F770     1100 ",
    "  0F78777777777777F770      1100",
    "  0F78788888888887F770      1100",
    "  0F7FFFFFFFFFFFFFF770       110",
    "  0F777777777777777770       110",
    "  00000000000000000000          ",
    "                                ",
};

// The 16 standard colours of the platform.
constexpr IconResource kCacheIcon{
    kCacheName,
    32,
    32,
    {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
     0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF},
    kRows,
};
// clang-format on

}  // namespace

const IconResource& CacheIcon() { return kCacheIcon; }

}  // namespace zevro
