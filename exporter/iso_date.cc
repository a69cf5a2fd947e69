#include "exporter/iso_date.h"

#include <array>
#include <chrono>
#include <cstring>
#include <limits>

#include "exporter/decimal_text.h"

namespace zevro::exporter {
namespace {

// `value` as `digits` decimal digits at `text`.
void PutDigits(unsigned value, size_t digits, char* text) {
  // Filled from the last digit to the first; digits that do not fit are lost at the front.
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
  // 32-bit seconds reach less than 25 000 days from 1970, so no date matches this value. A zero
  // would make 1970-01-01 look filled in.
  for (Day& day : days_) day.day = std::numeric_limits<int64_t>::min();
}

void IsoDateFormatter::Fill(Day& slot, int64_t day, int32_t seconds) {
  char whole[kIsoDateSize];
  FormatIsoDate(seconds, whole);
  // These 11 bytes, up to and with the 'T', are the same for each time of the day. Days 1024 apart
  // share a slot and replace each other.
  std::memcpy(slot.text, whole, kDayTextSize);
  slot.day = day;
}

}  // namespace zevro::exporter
