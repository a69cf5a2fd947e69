#include "exporter/decimal_text.h"

#include <array>
#include <cstring>

namespace zevro::exporter {
namespace {

// The two digits of each number below 100, one after the other.
constexpr std::array<char, 200> kTwoDigits = [] {
  std::array<char, 200> digits{};
  for (size_t i = 0; i < 100; ++i) {
    digits[2 * i] = static_cast<char>('0' + i / 10);
    digits[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return digits;
}();

}  // namespace

void WriteTwoDigits(unsigned value, char* at) { std::memcpy(at, &kTwoDigits[2 * value], 2); }

char* WriteDecimal(int64_t value, char* at) {
  uint64_t rest = static_cast<uint64_t>(value);
  if (value < 0) {
    *at++ = '-';
    rest = 0 - rest;
  }
  // The digits are made from the last one back in a scratch of twice the
  // longest text, then moved to `at` as one block of that length, the
  // digits at its start: no count of the digits beforehand.
  char scratch[2 * kMostDecimalSize];
  char* digit = scratch + kMostDecimalSize;
  auto two_at_a_time = [&digit](auto number) {
    while (number >= 100) {
      digit -= 2;
      WriteTwoDigits(static_cast<unsigned>(number % 100), digit);
      number /= 100;
    }
    if (number >= 10) {
      digit -= 2;
      WriteTwoDigits(static_cast<unsigned>(number), digit);
    } else {
      *--digit = static_cast<char>('0' + number);
    }
  };
  if (rest <= UINT32_MAX) {
    two_at_a_time(static_cast<uint32_t>(rest));  // cheaper arithmetic
  } else {
    two_at_a_time(rest);
  }
  const size_t count = static_cast<size_t>(scratch + kMostDecimalSize - digit);
  std::memcpy(at, digit, kMostDecimalSize);
  return at + count;
}

}  // namespace zevro::exporter
