// Windows-1252 bytes of the cache index written as UTF-8, a whole run of
// ASCII at a time, by a table made once from the platform's code page.
#ifndef ZEVRO_EXPORTER_COMMON_UTF8_TEXT_H_
#define ZEVRO_EXPORTER_COMMON_UTF8_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace zevro::exporter {

// The most bytes of UTF-8 that one byte of the code page becomes.
inline constexpr size_t kMostUtf8PerAnsiByte = 3;

// Appends `ansi` as UTF-8.
void AppendAnsiAsUtf8(std::string_view ansi, std::string* out);

// Writes `ansi` as UTF-8 at `out`, which has room for kMostUtf8PerAnsiByte
// bytes per byte of `ansi`; returns the end of what it wrote.
char* WriteAnsiAsUtf8(std::string_view ansi, char* out);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_UTF8_TEXT_H_
