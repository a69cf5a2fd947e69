// Whole numbers as decimal digits, written in place without a locale: two
// digits at a time from a table.
#ifndef ZEVRO_EXPORTER_DECIMAL_TEXT_H_
#define ZEVRO_EXPORTER_DECIMAL_TEXT_H_

#include <cstddef>
#include <cstdint>

namespace zevro::exporter {

// The longest decimal text of an int64_t, its sign included.
inline constexpr size_t kMostDecimalSize = 20;
// The room that WriteDecimal needs: it moves the digits in one block of
// the longest text's length, after the sign.
inline constexpr size_t kDecimalRoom = kMostDecimalSize + 1;

// Writes `value` at `at` ('-' and its digits when negative, no leading
// zeros), which has room for kDecimalRoom bytes; returns the end of the
// text (the bytes of the room after it are left undefined).
char* WriteDecimal(int64_t value, char* at);

// Writes the two digits of `value` (below 100) at `at`.
void WriteTwoDigits(unsigned value, char* at);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_DECIMAL_TEXT_H_
