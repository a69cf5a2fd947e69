// Whole numbers as decimal digits, written in place without a locale:
// eight digits at a time in the bytes of a word. Inline: rows write several
// per record.
#ifndef ZEVRO_EXPORTER_COMMON_DECIMAL_TEXT_H_
#define ZEVRO_EXPORTER_COMMON_DECIMAL_TEXT_H_

#include <array>
#include <bit>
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

namespace decimal_text_internal {

inline constexpr uint64_t kHundredMillion = 100000000;

// The eight digits of `value` (below 10^8) as numbers 0 to 9 in the bytes
// of a word, the first digit in the lowest byte (in memory first on a
// little-endian machine), all lanes worked on at once: the number is split
// into two halves of four digits in the two 32-bit lanes, each half into
// two pairs in 16-bit lanes (x * 10486 >> 20 is x / 100 for x below
// 43 699), each pair into its digits in bytes (x * 103 >> 10 is x / 10 for
// x below 179). No lane's product reaches into the next.
inline uint64_t EightDigitValues(uint32_t value) {
  const uint64_t halves = value / 10000 | uint64_t{value % 10000} << 32;
  const uint64_t high_pairs = (halves * 10486) >> 20 & 0x0000007F0000007F;
  const uint64_t pairs = (halves - 100 * high_pairs) << 16 | high_pairs;
  const uint64_t tens = (pairs * 103) >> 10 & 0x000F000F000F000F;
  return (pairs - 10 * tens) << 8 | tens;
}

inline constexpr uint64_t kAsciiZeros = 0x3030303030303030;

// `word` in the order that puts its lowest byte first in memory.
inline uint64_t LowestByteFirst(uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(word);
  return word;
}

// The eight digits of `value` (below 10^8), leading zeros included.
inline void WriteEightDigits(uint32_t value, char* at) {
  const uint64_t digits = LowestByteFirst(EightDigitValues(value) + kAsciiZeros);
  std::memcpy(at, &digits, 8);
}

// Writes `value` (below 10^8) without leading zeros at `at`, with room for
// eight bytes; returns the end of the digits.
inline char* WriteUpToEightDigits(uint32_t value, char* at) {
  if (value < 10) {
    *at = static_cast<char>('0' + value);
    return at + 1;
  }
  // The leading zeros are the lowest zero bytes: shifted out.
  const uint64_t digits = EightDigitValues(value);
  const int zeros = std::countr_zero(digits) / 8;
  const uint64_t text = LowestByteFirst((digits + kAsciiZeros) >> (8 * zeros));
  std::memcpy(at, &text, 8);
  return at + 8 - zeros;
}

}  // namespace decimal_text_internal

// Writes `value` at `at` ('-' and its digits when negative, no leading
// zeros), which has room for kDecimalRoom bytes; returns the end of the
// text (the bytes of the room after it are left undefined).
inline char* WriteDecimal(int64_t value, char* at) {
  using namespace decimal_text_internal;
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

#endif  // ZEVRO_EXPORTER_COMMON_DECIMAL_TEXT_H_
