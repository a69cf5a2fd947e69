// Windows-1252 bytes of the cache index written as UTF-8, a whole run of
// ASCII at a time, by a table made once from the platform's code page.
#ifndef ZEVRO_EXPORTER_UTF8_TEXT_H_
#define ZEVRO_EXPORTER_UTF8_TEXT_H_

#include <string>
#include <string_view>

#include "exporter/output_buffer.h"

namespace zevro::exporter {

// Appends `ansi` as UTF-8.
void AppendAnsiAsUtf8(std::string_view ansi, OutputBuffer* out);
void AppendAnsiAsUtf8(std::string_view ansi, std::string* out);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_UTF8_TEXT_H_
