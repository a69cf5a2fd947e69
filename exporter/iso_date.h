// Dates of the cache index, 4-byte seconds since 1970-01-01T00:00:00Z, as
// ISO 8601 texts.
#ifndef ZEVRO_EXPORTER_ISO_DATE_H_
#define ZEVRO_EXPORTER_ISO_DATE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zevro::exporter {

// The length of "YYYY-MM-DDThh:mm:ssZ".
inline constexpr size_t kIsoDateSize = 20;

// "YYYY-MM-DDThh:mm:ssZ" for any value (a negative one lies before 1970),
// written into `text`; returns kIsoDateSize.
size_t FormatIsoDate(int32_t seconds, char* text);

// The same as a string.
std::string IsoDate(int32_t seconds);

// "YYYY-MM-DDThh:mm:ssZ" for a time of years 0 to 9999 in 64-bit seconds.
std::string IsoDateOfTime(int64_t seconds);

// The seconds of an "YYYY-MM-DDThh:mm:ssZ" text of years 1000 to 9999, or
// nullopt when `text` is not exactly such a text of a real date and time.
std::optional<int64_t> ParseIsoDate(std::string_view text);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_ISO_DATE_H_
