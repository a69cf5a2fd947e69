// Text in a character set that a cached page names, made UTF-8 by the C
// library's converters (iconv).
#ifndef ZEVRO_PLATFORM_CHARSET_H_
#define ZEVRO_PLATFORM_CHARSET_H_

#include <optional>
#include <string>
#include <string_view>

namespace zevro {

// `bytes` in the character set `charset` (a name such as "iso-8859-2" or
// "koi8-r") as UTF-8; a byte that starts no character of the set, and a
// sequence cut off at the end, become U+FFFD. nullopt when the system has
// no converter of that name, or the name holds anything but letters,
// digits and - _ . : (so that no converter option can be smuggled in).
std::optional<std::string> CharsetToUtf8(std::string_view bytes, std::string_view charset);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_CHARSET_H_
