/*
 * Splits UTF-8 text into words, folds them, and writes the same rules out as a script. KindOf
 * sorts characters into word, break and dropped, from kTable below kTabled and from the header's
 * ranges beyond it. WordReader::Next decodes with NextChar, asks KindOf about the character and
 * gathers the word through AppendFolded. FoldingScript asks KindOf and AppendFolded too, so a
 * change to the letters or ranges reaches the script by itself.
 */
#include "exporter/search/word_folding.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "platform/ansi.h"

namespace zevro::exporter {
namespace {

// The characters below this are looked up in a table made once.
constexpr char32_t kTabled = 0x250;
// kTable is indexed by these letters, so one at or above kTabled would fall outside it. The
// highest now is ƒ, U+0192.
static_assert(std::all_of(std::begin(kFoldedLetters), std::end(kFoldedLetters),
                          [](const FoldedLetter& letter) { return letter.letter < kTabled; }));

constexpr char32_t kReplacementChar = 0xFFFD;

struct TabledChar {
  CharKind kind = CharKind::kWord;
  std::string_view folded;  // empty: the character itself
};

constexpr bool InRanges(char32_t c, const CodeRange* first, const CodeRange* last) {
  for (; first != last; ++first) {
    if (c >= first->first && c <= first->last) return true;
  }
  return false;
}

constexpr CharKind KindBeyondAscii(char32_t c) {
  // Dropped marks are tested first because some lie inside a break range: U+200C, U+200D and
  // U+2060 are within 0x2000 to 0x2BFF and would otherwise split the word they stand in.
  if (InRanges(c, std::begin(kDroppedMarks), std::end(kDroppedMarks))) return CharKind::kDropped;
  if (InRanges(c, std::begin(kWordBreaks), std::end(kWordBreaks))) return CharKind::kBreak;
  return CharKind::kWord;
}

// The lower-case ASCII letters, each a text of its own.
constexpr std::string_view kLowerLetters = "abcdefghijklmnopqrstuvwxyz";

constexpr std::array<TabledChar, kTabled> kTable = [] {
  std::array<TabledChar, kTabled> chars{};
  for (char32_t c = 0; c < kTabled; ++c) {
    const bool ascii_word =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    chars[c].kind =
        c < 0x80 ? (ascii_word ? CharKind::kWord : CharKind::kBreak) : KindBeyondAscii(c);
    if (c >= 'A' && c <= 'Z') chars[c].folded = kLowerLetters.substr(c - 'A', 1);
  }
  for (const FoldedLetter& letter : kFoldedLetters) chars[letter.letter].folded = letter.folded;
  return chars;
}();

// The next character of `text` from `*at`, moving `*at` past it: ASCII at
// once, the rest decoded.
char32_t NextChar(std::string_view text, size_t* at) {
  const unsigned char byte = static_cast<unsigned char>(text[*at]);
  if (byte < 0x80) {
    ++*at;
    return byte;
  }
  return DecodeUtf8(text, at);
}

}  // namespace

CharKind KindOf(char32_t c) {
  if (c < kTabled) return kTable[c].kind;
  if (c > kLastCodePoint) return CharKind::kBreak;
  return KindBeyondAscii(c);
}

// Digits and lower-case letters take the first branch as single bytes. A to Z have a folded form
// and so go to the second, as É does ("e"); a letter with none, such as U+0436, is written as it
// is. The kind of `c` is not checked here.
void AppendFolded(char32_t c, std::string* out) {
  if (c >= '0' && c <= 'z' && kTable[c].folded.empty()) {
    *out += static_cast<char>(c);
  } else if (c < kTabled && !kTable[c].folded.empty()) {
    out->append(kTable[c].folded);
  } else {
    AppendUtf8(*out, c);
  }
}

char32_t DecodeUtf8(std::string_view text, size_t* at) {
  if (const std::optional<char32_t> c = NextCodePoint(text, at)) return *c;
  ++*at;
  // U+FFFD lies in the break range 0xFFF0 to 0xFFFF, so a bad byte ends the word before it.
  return kReplacementChar;
}

// Breaks and dropped marks before the word are skipped. For "Cafe", U+0301, a space and "x", the
// first call gives begin 0, end 6 and "cafe": the accent's two bytes count in the extent but not
// in the folded form.
bool WordReader::Next() {
  folded_.clear();
  // To the first word character.
  for (;;) {
    if (at_ >= text_.size()) return false;
    const size_t start = at_;
    const char32_t c = NextChar(text_, &at_);
    if (KindOf(c) == CharKind::kWord) {
      begin_ = start;
      AppendFolded(c, &folded_);
      break;
    }
  }
  end_ = at_;
  while (at_ < text_.size()) {
    size_t next = at_;
    const char32_t c = NextChar(text_, &next);
    const CharKind kind = KindOf(c);
    // `at_` has not moved past the break yet, so the word ends before it and the next call skips
    // it.
    if (kind == CharKind::kBreak) break;
    if (kind == CharKind::kWord) AppendFolded(c, &folded_);
    at_ = next;
    end_ = next;
  }
  return true;
}

std::vector<std::string> FoldedWords(std::string_view text) {
  std::vector<std::string> words;
  WordReader reader(text);
  while (reader.Next()) words.push_back(reader.folded());
  return words;
}

std::string FoldingScript() {
  // Beyond the table the kind changes only where a range begins or ends.
  std::vector<char32_t> points;
  // kTabled itself is included, so that a change of kind right after the table is seen.
  for (char32_t c = 0; c <= kTabled; ++c) points.push_back(c);
  auto add_edges = [&points](const auto& ranges) {
    for (const CodeRange& range : ranges) {
      points.push_back(range.first);
      if (range.last < kLastCodePoint) points.push_back(range.last + 1);
    }
  };
  add_edges(kWordBreaks);
  add_edges(kDroppedMarks);
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  std::string runs;
  CharKind kind = CharKind::kBreak;
  for (const char32_t c : points) {
    const CharKind here = KindOf(c);
    // U+0000 is a break, the same as the starting value of `kind`, so it needs the exception to
    // open the first run. The runs begin 0,1,48,0,58,1: breaks, then the digits from 48, then
    // breaks from 58.
    if (c != 0 && here == kind) continue;
    kind = here;
    if (!runs.empty()) runs += ',';
    runs += std::to_string(c) + ',' + std::to_string(static_cast<int>(here));
  }
  std::string fold;
  for (char32_t c = 0; c < kTabled; ++c) {
    if (KindOf(c) != CharKind::kWord) continue;
    std::string folded;
    AppendFolded(c, &folded);
    std::string itself;
    AppendUtf8(itself, c);
    // Entries such as 65:"a" are written without escaping, since a folded form that differs from
    // its character is made of lower-case ASCII letters.
    if (folded == itself) continue;
    if (!fold.empty()) fold += ',';
    fold += std::to_string(c) + ":\"" + folded + '"';
  }
  return "var zevroFolding = {runs: [" + runs + "], fold: {" + fold + "}};\n";
}

}  // namespace zevro::exporter
