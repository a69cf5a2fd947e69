// Dates of the cache index, 4-byte seconds since 1970-01-01T00:00:00Z, as
// ISO 8601 texts.
#ifndef ZEVRO_EXPORTER_COMMON_ISO_DATE_H_
#define ZEVRO_EXPORTER_COMMON_ISO_DATE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

inline constexpr unsigned kMinutesPerDay = 1440;

// "hh:mm:" of each minute of the day, eight bytes apart.
inline constexpr std::array<char, 8 * kMinutesPerDay> kMinuteTexts = [] {
  std::array<char, 8 * kMinutesPerDay> texts{};
  for (unsigned minute = 0; minute < kMinutesPerDay; ++minute) {
    char* text = &texts[8 * minute];
    const unsigned hour = minute / 60;
    text[0] = static_cast<char>('0' + hour / 10);
    text[1] = static_cast<char>('0' + hour % 10);
    text[2] = ':';
    text[3] = static_cast<char>('0' + minute % 60 / 10);
    text[4] = static_cast<char>('0' + minute % 10);
    text[5] = ':';
  }
  return texts;
}();

// FormatIsoDate for many dates in turn: the date part of each day is worked
// out once and kept in a table of recent days, so that the dates of a day
// seen before take no calendar arithmetic. No locale is involved.
class IsoDateFormatter {
 public:
  IsoDateFormatter();

  // As FormatIsoDate.
  size_t Format(int32_t seconds, char* text) {
    // The day, rounded down also before 1970, and the second within it.
    int64_t day = seconds / kSecondsPerDay;
    int64_t second = seconds % kSecondsPerDay;
    if (second < 0) {
      second += kSecondsPerDay;
      --day;
    }
    Day& slot = days_[static_cast<uint64_t>(day) % kDaySlots];
    if (slot.day != day) Fill(slot, day, seconds);
    std::memcpy(text, slot.text, kDayTextSize);
    WriteTime(static_cast<unsigned>(second), text + kDayTextSize);
    return kIsoDateSize;
  }

 private:
  static constexpr int64_t kSecondsPerDay = 86400;
  // "YYYY-MM-DDT".
  static constexpr size_t kDayTextSize = 11;
  static constexpr size_t kDaySlots = 1024;

  struct Day {
    int64_t day;  // days since 1970-01-01; an impossible value when empty
    char text[kDayTextSize];
  };
  // Puts the date part of `seconds`, a time of `day`, in `slot`.
  static void Fill(Day& slot, int64_t day, int32_t seconds);
  // Writes "hh:mm:ssZ" of the `second` of a day at `text`.
  static void WriteTime(unsigned second, char* text) {
    const unsigned minute = second / 60;
    std::memcpy(text, &kMinuteTexts[8 * minute], 6);
    const unsigned in_minute = second - 60 * minute;
    text[6] = static_cast<char>('0' + in_minute / 10);
    text[7] = static_cast<char>('0' + in_minute % 10);
    text[8] = 'Z';
  }

  std::array<Day, kDaySlots> days_;
};
// "YYYY-MM-DDThh:mm:ssZ" for a time of years 0 to 9999 in 64-bit seconds.
std::string IsoDateOfTime(int64_t seconds);

// The seconds of an "YYYY-MM-DDThh:mm:ssZ" text of years 1000 to 9999, or
// nullopt when `text` is not exactly such a text of a real date and time.
std::optional<int64_t> ParseIsoDate(std::string_view text);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_ISO_DATE_H_
