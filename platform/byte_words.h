// Tests on the eight bytes of a 64-bit word at once, in plain C++: a loop
// over a text takes eight bytes a step while none of them is of interest,
// and looks at bytes one by one only where one is. Each function works on
// every byte of the word alike, so the order of the bytes in the word does
// not matter to it; LoadWord gives the order where it does (to find the
// first byte flagged).
#ifndef ZEVRO_PLATFORM_BYTE_WORDS_H_
#define ZEVRO_PLATFORM_BYTE_WORDS_H_

#include <bit>
#include <cstdint>
#include <cstring>

namespace zevro {

// 0x01 in every byte; times a byte value, that value in every byte.
inline constexpr uint64_t kEachByte = 0x0101010101010101;
// The top bit of every byte.
inline constexpr uint64_t kHighBits = 0x8080808080808080;
// The seven low bits of every byte.
inline constexpr uint64_t kLow7Bits = 0x7F7F7F7F7F7F7F7F;

// `b` in every byte.
constexpr uint64_t EachByte(unsigned char b) { return kEachByte * b; }

// The eight bytes at `p` as a word, the first of them in the low bits on
// any machine.
inline uint64_t LoadWord(const void* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// Whether any byte of `word` is zero. (Of the bytes above the first zero
// this test may flag others too, which is why it only says whether.)
constexpr bool HasZeroByte(uint64_t word) { return ((word - kEachByte) & ~word & kHighBits) != 0; }

// 0x80 in each byte of `word` that is zero, 0 in every other byte: exact,
// no carry runs from one byte into the next.
constexpr uint64_t ZeroBytes(uint64_t word) {
  return ~(((word & kLow7Bits) + kLow7Bits) | word | kLow7Bits);
}

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_BYTE_WORDS_H_
