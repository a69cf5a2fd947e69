// Any bytes as "zevro.dat": the reader's lines and the split of each line.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "frontend/logic/removal.h"
#include "shared/index_file.h"
#include "tests/support/string_file.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
  }
}

// The number rule written another way: optional sign, digits only, in range.
int32_t Number(std::string_view text) {
  if (text.empty()) return 0;
  std::string_view digits = text;
  if (digits[0] == '+' || digits[0] == '-') digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  std::string normal(text[0] == '+' ? text.substr(1) : text);
  int32_t value = 0;
  auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  return (ec == std::errc() && end == normal.data() + normal.size()) ? value : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zevro;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  IndexFileReader reader(text);
  ShortString line;
  size_t count = 0;
  while (reader.Next(&line)) {
    Check(++count <= size, "the reader ends");
    Check(line.view().find('\r') == std::string_view::npos, "a line holds no CR");
    IndexLine parsed = ParseIndexLine(line.view());
    size_t space = line.view().find(' ');
    std::string_view number = space == std::string_view::npos ? "" : line.view().substr(0, space);
    Check(parsed.number == Number(number), "number as the rule reads it");
    Check(parsed.local_name.view() ==
              (space == std::string_view::npos ? line.view() : line.view().substr(space + 1)),
          "local name is the rest of the line");
  }

  // The removal's look-up: the first line whose number is the position, read
  // in chunks of any size, as the whole-text reader finds it.
  if (size < 5) return 0;
  uint32_t bits = 0;
  std::memcpy(&bits, data, 4);
  const int32_t position = static_cast<int32_t>(bits);
  const size_t chunk = 1 + data[4] % 64;
  IndexFileReader again(text);
  std::optional<std::string> expected;
  // Every position a search can give is at least 1, so no line acts for less.
  while (position >= 1 && !expected && again.Next(&line)) {
    IndexLine parsed = ParseIndexLine(line.view());
    if (parsed.number == position) expected = parsed.local_name.str();
  }
  StringFile file{std::string(text)};
  IndexLookup lookup = FindIndexLine(file, position, chunk);
  Check(lookup.readable, "a readable file reads");
  Check(lookup.found == expected.has_value(),
        "a line is found exactly when one carries the number");
  if (lookup.found) Check(lookup.local_name.str() == *expected, "the first such line acts");
  return 0;
}
