/*
 * Folds bytes through one 256-entry table, built at compile time from the ASCII rule and then the
 * accent rows, so that folding a character is a single lookup.
 */
#include "frontend/logic/fold.h"

#include <array>
#include <string>
#include <string_view>

namespace zevro {
namespace {

struct AccentRow {
  unsigned char plain;
  std::string_view accented;  // Windows-1252 bytes that fold to `plain`
};

constexpr AccentRow kAccentRows[] = {
    {'A', "\xC4\xC5\xE0\xE1\xE2\xE4\xE5"},
    {'C', "\xC7\xE7"},
    {'E', "\xC9\xE8\xE9\xEA\xEB"},
    {'I', "\xEC\xED\xEE\xEF"},
    {'N', "\xD1\xF1"},
    {'O', "\xD6\xF2\xF3\xF4\xF6"},
    {'U', "\xDC\xF9\xFA\xFB\xFC"},
    {'Y', "\xFF"},
};

constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (size_t i = 0; i < table.size(); ++i) {
    // 'a' (97) less 32 gives 'A' (65); a byte outside a to z starts out as itself.
    table[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - ('a' - 'A') : i);
  }
  for (const AccentRow& row : kAccentRows) {
    // Without the cast, a platform with signed char would turn 0xC4 into -60 and index outside the
    // table.
    for (char c : row.accented) table[static_cast<unsigned char>(c)] = row.plain;
  }
  return table;
}

constexpr std::array<unsigned char, 256> kFoldTable = MakeFoldTable();

}  // namespace

unsigned char FoldChar(unsigned char c) { return kFoldTable[c]; }

ShortString FoldText(const ShortString& text) {
  std::string folded = text.str();
  for (char& c : folded) c = static_cast<char>(kFoldTable[static_cast<unsigned char>(c)]);
  return ShortString(folded);
}

}  // namespace zevro
