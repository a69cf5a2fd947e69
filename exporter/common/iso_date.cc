/*
 * Turns seconds since 1970 into a fixed 20-character UTC text and back, with the calendar
 * arithmetic of std::chrono. Every formatting path ends in the one Format, also the day texts that
 * IsoDateFormatter keeps, so a cached date reads the same as one worked out directly. Parsing
 * accepts that exact shape alone.
 */
#include "exporter/common/iso_date.h"

#include <array>
#include <chrono>
#include <cstring>
#include <limits>

namespace zevro::exporter {
namespace {

// `value` as `digits` decimal digits at `text`.
void PutDigits(unsigned value, size_t digits, char* text) {
  // Filled from the right, so short values get leading zeros: 7 in two digits becomes "07".
  for (size_t i = digits; i > 0; --i, value /= 10)
    text[i - 1] = static_cast<char>('0' + value % 10);
}

size_t Format(int64_t seconds, char* text) {
  using namespace std::chrono;
  const sys_seconds time{std::chrono::seconds{seconds}};
  // Rounding down, not toward zero, keeps the time of day from going negative before 1970: -1
  // gives 1969-12-31 and 23:59:59.
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss<std::chrono::seconds> clock{time - day};
  // Years 0 to 9999 have four digits; every 32-bit date lies in them.
  PutDigits(static_cast<unsigned>(static_cast<int>(date.year())), 4, text);
  text[4] = '-';
  PutDigits(static_cast<unsigned>(date.month()), 2, text + 5);
  text[7] = '-';
  PutDigits(static_cast<unsigned>(date.day()), 2, text + 8);
  text[10] = 'T';
  PutDigits(static_cast<unsigned>(clock.hours().count()), 2, text + 11);
  text[13] = ':';
  PutDigits(static_cast<unsigned>(clock.minutes().count()), 2, text + 14);
  text[16] = ':';
  PutDigits(static_cast<unsigned>(clock.seconds().count()), 2, text + 17);
  text[19] = 'Z';
  return kIsoDateSize;
}

// The number that the decimal digits of `text` make, or -1.
int Digits(std::string_view text) {
  int value = 0;
  for (const char c : text) {
    // Signs and blanks fail here too; the callers pass at most four digits, so the value cannot
    // overflow.
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

size_t FormatIsoDate(int32_t seconds, char* text) { return Format(seconds, text); }

std::string IsoDateOfTime(int64_t seconds) {
  char text[kIsoDateSize];
  return std::string(text, Format(seconds, text));
}

std::optional<int64_t> ParseIsoDate(std::string_view text) {
  using namespace std::chrono;
  if (text.size() != kIsoDateSize || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
      text[13] != ':' || text[16] != ':' || text[19] != 'Z') {
    return std::nullopt;
  }
  const int y = Digits(text.substr(0, 4));
  const int mo = Digits(text.substr(5, 2));
  const int d = Digits(text.substr(8, 2));
  const int h = Digits(text.substr(11, 2));
  const int mi = Digits(text.substr(14, 2));
  const int s = Digits(text.substr(17, 2));
  // The -1 of a failed field must be caught before the casts to unsigned below. Month and day need
  // no upper limit here, since date.ok() refuses month 13 or February 30.
  if (y < 1000 || mo < 0 || d < 0 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) {
    return std::nullopt;
  }
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                            day{static_cast<unsigned>(d)}};
  if (!date.ok()) return std::nullopt;
  // The sum is 64-bit from its first term, as late years exceed 32 bits. 1970-01-02T01:01:01Z
  // gives 86400 + 3600 + 60 + 1 = 90061.
  return int64_t{sys_days{date}.time_since_epoch().count()} * 86400 + h * 3600 + mi * 60 + s;
}

std::string IsoDate(int32_t seconds) { return IsoDateOfTime(seconds); }

IsoDateFormatter::IsoDateFormatter() {
  // No 32-bit time falls on this day, so the first use of a slot always fills it; a zero would
  // pass for 1970-01-01 with no text behind it.
  for (Day& day : days_) day.day = std::numeric_limits<int64_t>::min();
}

void IsoDateFormatter::Fill(Day& slot, int64_t day, int32_t seconds) {
  char whole[kIsoDateSize];
  FormatIsoDate(seconds, whole);
  std::memcpy(slot.text, whole, kDayTextSize);
  slot.day = day;
}

}  // namespace zevro::exporter
