#include "exporter/iso_date.h"

#include <chrono>
#include <cstring>
#include <limits>

#include "exporter/decimal_text.h"

namespace zevro::exporter {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// `value` as `digits` decimal digits at `text`.
void PutDigits(unsigned value, size_t digits, char* text) {
  for (size_t i = digits; i > 0; --i, value /= 10)
    text[i - 1] = static_cast<char>('0' + value % 10);
}

}  // namespace

size_t FormatIsoDate(int32_t seconds, char* text) {
  using namespace std::chrono;
  const sys_seconds time{std::chrono::seconds{seconds}};
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss<std::chrono::seconds> clock{time - day};
  // Every year of a 32-bit date has four digits.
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

std::string IsoDate(int32_t seconds) {
  char text[kIsoDateSize];
  return std::string(text, FormatIsoDate(seconds, text));
}

IsoDateFormatter::IsoDateFormatter() {
  for (Day& day : days_) day.day = std::numeric_limits<int64_t>::min();
}

size_t IsoDateFormatter::Format(int32_t seconds, char* text) {
  // The day, rounded down also before 1970, and the second within it.
  int64_t day = seconds / kSecondsPerDay;
  int64_t second = seconds % kSecondsPerDay;
  if (second < 0) {
    second += kSecondsPerDay;
    --day;
  }
  Day& slot = days_[static_cast<uint64_t>(day) % kDaySlots];
  if (slot.day != day) {
    char whole[kIsoDateSize];
    FormatIsoDate(seconds, whole);
    std::memcpy(slot.text, whole, kDayTextSize);
    slot.day = day;
  }
  std::memcpy(text, slot.text, kDayTextSize);
  const auto s = static_cast<unsigned>(second);
  WriteTwoDigits(s / 3600, text + 11);
  text[13] = ':';
  WriteTwoDigits(s / 60 % 60, text + 14);
  text[16] = ':';
  WriteTwoDigits(s % 60, text + 17);
  text[19] = 'Z';
  return kIsoDateSize;
}

}  // namespace zevro::exporter
