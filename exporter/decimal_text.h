// Whole numbers as decimal digits, written in place without a locale: two
// digits at a time from a table.
#ifndef ZEVRO_EXPORTER_DECIMAL_TEXT_H_
#define ZEVRO_EXPORTER_DECIMAL_TEXT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zevro::exporter {

// The longest decimal text of an int64_t, its sign included.
inline constexpr size_t kMostDecimalSize = 20;
// The room that WriteDecimal needs. It moves the digits in blocks of eight
// that may reach past the end of the text, never past the longest text:
// a block after the sign (1 + 8), or the leading digits' block followed by
// one or two whole blocks that end the text.
inline constexpr size_t kDecimalRoom = kMostDecimalSize;

// Writes `value` at `at` ('-' and its digits when negative, no leading
// zeros), which has room for kDecimalRoom bytes; returns the end of the
// text (the bytes of the room after it are left undefined).
char* WriteDecimal(int64_t value, char* at);

// The two digits of each number below 100, one after the other.
inline constexpr std::array<char, 200> kTwoDigits = [] {
  std::array<char, 200> digits{};
  for (size_t i = 0; i < 100; ++i) {
    digits[2 * i] = static_cast<char>('0' + i / 10);
    digits[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return digits;
}();

// Writes the two digits of `value` (below 100) at `at`.
inline void WriteTwoDigits(unsigned value, char* at) { std::memcpy(at, &kTwoDigits[2 * value], 2); }

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_DECIMAL_TEXT_H_
