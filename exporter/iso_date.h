// Dates of the cache index, 4-byte seconds since 1970-01-01T00:00:00Z, as
// ISO 8601 texts.
#ifndef ZEVRO_EXPORTER_ISO_DATE_H_
#define ZEVRO_EXPORTER_ISO_DATE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace zevro::exporter {

// The length of "YYYY-MM-DDThh:mm:ssZ".
inline constexpr size_t kIsoDateSize = 20;

// "YYYY-MM-DDThh:mm:ssZ" for any value (a negative one lies before 1970),
// written into `text`; returns kIsoDateSize.
size_t FormatIsoDate(int32_t seconds, char* text);

// The same as a string.
std::string IsoDate(int32_t seconds);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_ISO_DATE_H_
