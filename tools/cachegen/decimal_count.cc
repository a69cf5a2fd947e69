/*
 * Parses with std::from_chars and requires the parse to stop exactly at the text's end, so "12x"
 * fails.
 */
#include "tools/cachegen/decimal_count.h"

#include <charconv>
#include <system_error>

namespace zevro::cachegen {

bool ParseDecimalCount(std::string_view text, uint64_t* value) {
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, *value);
  return error == std::errc() && ptr == end && !text.empty();
}

}  // namespace zevro::cachegen
