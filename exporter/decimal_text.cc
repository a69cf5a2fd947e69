#include "exporter/decimal_text.h"

namespace zevro::exporter {
namespace {

constexpr uint64_t kHundredMillion = 100000000;

// The eight digits of `value` (below 10^8), leading zeros included: two
// halves of four digits, each two pairs, worked out side by side.
void WriteEightDigits(uint32_t value, char* at) {
  const uint32_t high = value / 10000;
  const uint32_t low = value % 10000;
  WriteTwoDigits(high / 100, at);
  WriteTwoDigits(high % 100, at + 2);
  WriteTwoDigits(low / 100, at + 4);
  WriteTwoDigits(low % 100, at + 6);
}

// The number of digits of `value` (below 10^8).
size_t DigitCount(uint32_t value) {
  if (value < 10000) {
    if (value < 100) return value < 10 ? 1 : 2;
    return value < 1000 ? 3 : 4;
  }
  if (value < 1000000) return value < 100000 ? 5 : 6;
  return value < 10000000 ? 7 : 8;
}

// Writes `value` (below 10^8) without leading zeros at `at`, with room for
// eight bytes; returns the end of the digits.
char* WriteUpToEightDigits(uint32_t value, char* at) {
  if (value < 100) {
    if (value < 10) {
      *at = static_cast<char>('0' + value);
      return at + 1;
    }
    WriteTwoDigits(value, at);
    return at + 2;
  }
  // The eight digits at the middle of a scratch block, then the eight
  // bytes from the first digit that counts on moved as one.
  char scratch[24];
  WriteEightDigits(value, scratch + 8);
  const size_t count = DigitCount(value);
  std::memcpy(at, scratch + 16 - count, 8);
  return at + count;
}

}  // namespace

char* WriteDecimal(int64_t value, char* at) {
  uint64_t rest = static_cast<uint64_t>(value);
  if (value < 0) {
    *at++ = '-';
    rest = 0 - rest;
  }
  if (rest < kHundredMillion) return WriteUpToEightDigits(static_cast<uint32_t>(rest), at);
  if (rest < kHundredMillion * kHundredMillion) {
    at = WriteUpToEightDigits(static_cast<uint32_t>(rest / kHundredMillion), at);
    WriteEightDigits(static_cast<uint32_t>(rest % kHundredMillion), at);
    return at + 8;
  }
  at = WriteUpToEightDigits(static_cast<uint32_t>(rest / (kHundredMillion * kHundredMillion)), at);
  rest %= kHundredMillion * kHundredMillion;
  WriteEightDigits(static_cast<uint32_t>(rest / kHundredMillion), at);
  WriteEightDigits(static_cast<uint32_t>(rest % kHundredMillion), at + 8);
  return at + 16;
}

}  // namespace zevro::exporter
