#include "platform/byte_words.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace zevro {
namespace {

// The byte at place `i` of a word as LoadWord gives it.
unsigned char ByteAt(uint64_t word, int i) { return static_cast<unsigned char>(word >> (8 * i)); }

// The flags of the bytes for which `pick` holds, one byte at a time.
template <typename Pick>
uint64_t FlagsByByte(uint64_t word, Pick pick) {
  uint64_t flags = 0;
  for (int i = 0; i < 8; ++i) {
    if (pick(ByteAt(word, i))) flags |= uint64_t{0x80} << (8 * i);
  }
  return flags;
}

// Words of every byte value at every place among bytes that lie next to
// the edges the tests turn on (0, 1, 0x7F, 0x80, 0xFF, and a few others),
// then words of bytes drawn from those edges at random.
std::vector<uint64_t> Words() {
  const std::array<unsigned char, 10> edges = {0x00, 0x01, 0x20, 0x40, 'A',
                                               'Z',  0x5B, 0x7F, 0x80, 0xFF};
  std::vector<uint64_t> words;
  for (const unsigned char around : edges) {
    for (int value = 0; value < 256; ++value) {
      for (int i = 0; i < 8; ++i) {
        uint64_t word = EachByte(around);
        word &= ~(uint64_t{0xFF} << (8 * i));
        word |= uint64_t(value) << (8 * i);
        words.push_back(word);
      }
    }
  }
  std::mt19937_64 random(23);
  for (int n = 0; n < 100000; ++n) {
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i) {
      const unsigned char b =
          random() % 3 == 0 ? static_cast<unsigned char>(random()) : edges[random() % edges.size()];
      word |= uint64_t{b} << (8 * i);
    }
    words.push_back(word);
  }
  return words;
}

TEST(ByteWordsTest, EachTestAgreesWithTheBytesOneByOne) {
  const std::vector<uint64_t> words = Words();
  for (const uint64_t word : words) {
    SCOPED_TRACE(testing::Message() << std::hex << word);
    const uint64_t zeros = FlagsByByte(word, [](unsigned char b) { return b == 0; });
    ASSERT_EQ(ZeroBytes(word), zeros);
    ASSERT_EQ(HasZeroByte(word), zeros != 0);
  }
}

TEST(ByteWordsTest, LoadWordPutsTheFirstByteLowest) {
  const unsigned char bytes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(LoadWord(bytes), 0x0807060504030201u);
  EXPECT_EQ(LoadWord(bytes + 1), 0x0908070605040302u);  // any alignment
}

}  // namespace
}  // namespace zevro
