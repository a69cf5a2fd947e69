/*
 * Compares WriteDecimal with std::to_chars over one list of int64_t values. The list starts with
 * fixed limits, grows by the neighbours of powers of ten and then by generated numbers, and a
 * single loop at the end checks it.
 */
#include "exporter/common/decimal_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zevro::exporter {
namespace {

// The digits as the standard library writes them, for the edges of every
// number of digits and for numbers from all over the range.
TEST(DecimalTextTest, AsTheStandardLibraryWritesThem) {
  std::vector<int64_t> values = {0,
                                 std::numeric_limits<int64_t>::min(),
                                 std::numeric_limits<int64_t>::max(),
                                 std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::max(),
                                 int64_t{std::numeric_limits<uint32_t>::max()},
                                 int64_t{std::numeric_limits<uint32_t>::max()} + 1};
  // The bound keeps the products in range: the last power in the body is 10^17, so 10 * power - 1
  // reaches 10^18 - 1.
  for (int64_t power = 1; power <= std::numeric_limits<int64_t>::max() / 10; power *= 10) {
    for (int64_t near : {power - 1, power, power + 1, 10 * power - 1}) {
      values.push_back(near);
      values.push_back(-near);
    }
  }
  uint64_t state = 11;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The signed shift varies the length: by 0 it keeps all 64 bits, by 63 it leaves 0 or -1.
    values.push_back(static_cast<int64_t>(state) >> (i % 64));
  }
  for (const int64_t value : values) {
    char expected[kMostDecimalSize];
    // to_chars writes no terminating null, so both texts are built from begin and end pointers.
    const char* expected_end = std::to_chars(expected, expected + sizeof expected, value).ptr;
    char room[kDecimalRoom];
    const char* end = WriteDecimal(value, room);
    ASSERT_EQ(std::string(static_cast<const char*>(room), end),
              std::string(static_cast<const char*>(expected), expected_end))
        << value;
  }
}

}  // namespace
}  // namespace zevro::exporter
