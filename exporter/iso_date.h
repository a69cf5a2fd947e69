// Dates of the cache index, 4-byte seconds since 1970-01-01T00:00:00Z, as
// ISO 8601 texts.
#ifndef ZEVRO_EXPORTER_ISO_DATE_H_
#define ZEVRO_EXPORTER_ISO_DATE_H_

#include <array>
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

// FormatIsoDate for many dates in turn: the date part of each day is worked
// out once and kept in a table of recent days, so that the dates of a day
// seen before take no calendar arithmetic. No locale is involved.
class IsoDateFormatter {
 public:
  IsoDateFormatter();

  // As FormatIsoDate.
  size_t Format(int32_t seconds, char* text);

 private:
  // "YYYY-MM-DDT".
  static constexpr size_t kDayTextSize = 11;
  static constexpr size_t kDaySlots = 1024;

  struct Day {
    int64_t day;  // days since 1970-01-01; an impossible value when empty
    char text[kDayTextSize];
  };
  std::array<Day, kDaySlots> days_;
};

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_ISO_DATE_H_
