// The words of a text as search sees them, folded so that a word typed in
// any case and without its accents finds every way a page wrote it: "cafe"
// finds "Café", "CAFÉ" and "café".
//
// A word is a run of word characters: ASCII letters and digits, and every
// character beyond ASCII but the punctuation, symbols and spaces that
// kWordBreaks names. Combining accents (U+0300 to U+036F), the soft hyphen
// and the zero-width joiners belong to the word they stand in and are
// dropped from it. A word folds letter by letter: A to Z to a to z, the
// letters of kFoldedLetters (every letter of Windows-1252 beyond ASCII) to
// their plain lower-case form; every other character stays as it is.
//
// This folding is search's own; the removal of a URL folds by its written
// rule (frontend/logic/fold.h). The mirror's report folds what is typed in
// its search box with a table made from this one (FoldingScript).
#ifndef ZEVRO_EXPORTER_SEARCH_WORD_FOLDING_H_
#define ZEVRO_EXPORTER_SEARCH_WORD_FOLDING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zevro::exporter {

// What a character is to the words around it.
enum class CharKind : uint8_t {
  kWord = 0,     // part of a word
  kBreak = 1,    // between words
  kDropped = 2,  // part of the word it stands in, but not of its folded form
};

struct FoldedLetter {
  char32_t letter;
  std::string_view folded;
};

// Every letter of Windows-1252 beyond ASCII, and what it folds to.
inline constexpr FoldedLetter kFoldedLetters[] = {
    {U'À', "a"}, {U'Á', "a"},  {U'Â', "a"},  {U'Ã', "a"},  {U'Ä', "a"},  {U'Å', "a"}, {U'Æ', "ae"},
    {U'Ç', "c"}, {U'È', "e"},  {U'É', "e"},  {U'Ê', "e"},  {U'Ë', "e"},  {U'Ì', "i"}, {U'Í', "i"},
    {U'Î', "i"}, {U'Ï', "i"},  {U'Ð', "d"},  {U'Ñ', "n"},  {U'Ò', "o"},  {U'Ó', "o"}, {U'Ô', "o"},
    {U'Õ', "o"}, {U'Ö', "o"},  {U'Ø', "o"},  {U'Ù', "u"},  {U'Ú', "u"},  {U'Û', "u"}, {U'Ü', "u"},
    {U'Ý', "y"}, {U'Þ', "th"}, {U'ß', "ss"}, {U'à', "a"},  {U'á', "a"},  {U'â', "a"}, {U'ã', "a"},
    {U'ä', "a"}, {U'å', "a"},  {U'æ', "ae"}, {U'ç', "c"},  {U'è', "e"},  {U'é', "e"}, {U'ê', "e"},
    {U'ë', "e"}, {U'ì', "i"},  {U'í', "i"},  {U'î', "i"},  {U'ï', "i"},  {U'ð', "d"}, {U'ñ', "n"},
    {U'ò', "o"}, {U'ó', "o"},  {U'ô', "o"},  {U'õ', "o"},  {U'ö', "o"},  {U'ø', "o"}, {U'ù', "u"},
    {U'ú', "u"}, {U'û', "u"},  {U'ü', "u"},  {U'ý', "y"},  {U'þ', "th"}, {U'ÿ', "y"}, {U'Š', "s"},
    {U'š', "s"}, {U'Ž', "z"},  {U'ž', "z"},  {U'Œ', "oe"}, {U'œ', "oe"}, {U'Ÿ', "y"}, {U'ƒ', "f"},
    {U'ª', "a"}, {U'º', "o"},
};

struct CodeRange {
  char32_t first;
  char32_t last;
};

// The characters beyond ASCII that end a word: Latin-1's signs and spaces
// (but ª µ º and the soft hyphen), × and ÷, the spacing modifiers, the
// blocks of punctuation, symbols, arrows, shapes and dingbats, CJK
// punctuation, the private use areas, compatibility and full-width
// punctuation, the specials, and the emoji blocks.
inline constexpr CodeRange kWordBreaks[] = {
    {0x80, 0xA9},       {0xAB, 0xAC},        {0xAE, 0xB4},     {0xB6, 0xB9},     {0xBB, 0xBF},
    {0xD7, 0xD7},       {0xF7, 0xF7},        {0x2B0, 0x2FF},   {0x2000, 0x2BFF}, {0x3000, 0x303F},
    {0xD800, 0xF8FF},   {0xFE10, 0xFE1F},    {0xFE30, 0xFE6F}, {0xFEFF, 0xFEFF}, {0xFF00, 0xFF0F},
    {0xFF1A, 0xFF20},   {0xFF3B, 0xFF40},    {0xFF5B, 0xFF65}, {0xFFF0, 0xFFFF}, {0x1F000, 0x1FAFF},
    {0xE0000, 0xE007F}, {0xF0000, 0x10FFFF},
};

// The characters that are dropped from the word they stand in.
inline constexpr CodeRange kDroppedMarks[] = {
    {0xAD, 0xAD}, {0x300, 0x36F}, {0x200C, 0x200D}, {0x2060, 0x2060}};

// The highest code point.
inline constexpr char32_t kLastCodePoint = 0x10FFFF;

// What `c` is to the words around it.
CharKind KindOf(char32_t c);

// Appends the folded form of the word character `c`, as UTF-8.
void AppendFolded(char32_t c, std::string* out);

// Reads the words of a UTF-8 text in order. A byte that begins no
// character of UTF-8 counts as a break.
class WordReader {
 public:
  explicit WordReader(std::string_view text) : text_(text) {}

  // Moves to the next word; false at the end of the text.
  bool Next();
  // The bytes of the text the word takes (dropped marks inside included).
  size_t begin() const { return begin_; }
  size_t end() const { return end_; }
  // Its folded form.
  const std::string& folded() const { return folded_; }

 private:
  std::string_view text_;
  size_t at_ = 0;
  size_t begin_ = 0;
  size_t end_ = 0;
  std::string folded_;
};

// The folded words of `text`, in order.
std::vector<std::string> FoldedWords(std::string_view text);

// Decodes the character of UTF-8 at `text[*at]` and moves `*at` past it;
// a byte that begins no character is U+FFFD and one byte long.
char32_t DecodeUtf8(std::string_view text, size_t* at);

// The folding as a script for the mirror's report: it defines
// `zevroFolding`, {runs: [first code point, kind, ...] in order (each kind
// holds from its first code point to the next run's), fold: {code point:
// folded text}}, for every code point whose folded form is not itself.
std::string FoldingScript();

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_SEARCH_WORD_FOLDING_H_
