#include "exporter/search/word_folding.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <string>
#include <vector>

#include "platform/ansi.h"

namespace zevro::exporter {
namespace {

using Words = std::vector<std::string>;

TEST(WordFoldingTest, WordsOfATextFolded) {
  struct Case {
    const char* text;
    Words words;
  };
  const Case cases[] = {
      {"Café CAFÉ café", {"cafe", "cafe", "cafe"}},
      {"Straße, Æbleskiver en œuvre", {"strasse", "aebleskiver", "en", "oeuvre"}},
      {"ØRESUND Ærø Þór Ðá Ÿ Šž ƒ ªº", {"oresund", "aero", "thor", "da", "y", "sz", "f", "ao"}},
      {"l'hôtel, e-mail; 1997_98", {"l", "hotel", "e", "mail", "1997", "98"}},
      {"“quotes” € 5,- — x × y ÷ z … ½", {"quotes", "5", "x", "y", "z"}},
      // Combining accents, a soft hyphen and the zero-width joiners stay in
      // the word they stand in and are dropped from it.
      {"cafe\u0301 Amster\u00ADdam a\u200Db", {"cafe", "amsterdam", "ab"}},
      // Letters outside Windows-1252 are kept as they are.
      {"Łódź Ελλάδα 東京", {"Łodź", "Ελλάδα", "東京"}},
      {"a\xFF"
       "b\xC3",
       {"a", "b"}},
      {"", {}},
      {"  ... ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldedWords(c.text), c.words) << c.text;
}

TEST(WordFoldingTest, WordReaderGivesWhereEachWordLies) {
  WordReader reader(" Ca\u0301fé,x");
  ASSERT_TRUE(reader.Next());
  EXPECT_EQ(reader.begin(), 1u);
  EXPECT_EQ(reader.end(), 8u);  // C a U+0301 f é
  EXPECT_EQ(reader.folded(), "cafe");
  ASSERT_TRUE(reader.Next());
  EXPECT_EQ(reader.begin(), 9u);
  EXPECT_EQ(reader.folded(), "x");
  EXPECT_FALSE(reader.Next());
}

// What the C library makes of each letter of Windows-1252: its kind in the
// C.UTF-8 locale and its transliteration to ASCII.
TEST(WordFoldingTest, EveryCharacterOfWindows1252AsTheCLibraryHasIt) {
  const locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
  ASSERT_NE(utf8, nullptr);
  const locale_t before = uselocale(utf8);
  iconv_t to_ascii = iconv_open("ASCII//TRANSLIT", "UTF-8");
  ASSERT_NE(to_ascii, reinterpret_cast<iconv_t>(-1));
  for (unsigned b = 1; b < 256; ++b) {
    const char32_t c = AnsiCharToUnicode(static_cast<unsigned char>(b));
    SCOPED_TRACE(static_cast<unsigned>(c));
    if (c == 0xAD) {  // the soft hyphen
      EXPECT_EQ(KindOf(c), CharKind::kDropped);
      continue;
    }
    if (c == 0x2C6) {  // ˆ, a modifier letter to the C library, a sign to a reader
      EXPECT_EQ(KindOf(c), CharKind::kBreak);
      continue;
    }
    const bool letter = iswalnum_l(static_cast<wint_t>(c), utf8) != 0;
    EXPECT_EQ(KindOf(c) == CharKind::kWord, letter);
    if (!letter || c == 0xB5) continue;  // µ is no Latin letter and stays
    std::string utf8_char;
    AppendUtf8(utf8_char, c);
    char ascii[16] = {};
    char* in = utf8_char.data();
    size_t in_left = utf8_char.size();
    char* out = ascii;
    size_t out_left = sizeof ascii - 1;
    ASSERT_NE(iconv(to_ascii, &in, &in_left, &out, &out_left), static_cast<size_t>(-1));
    std::string expected(ascii);
    for (char& a : expected) a = static_cast<char>(a >= 'A' && a <= 'Z' ? a + 32 : a);
    std::string folded;
    AppendFolded(c, &folded);
    EXPECT_EQ(folded, expected);
  }
  iconv_close(to_ascii);
  uselocale(before);
  freelocale(utf8);
}

TEST(WordFoldingTest, TheScriptHoldsTheSameKindsAndFolds) {
  const std::string script = FoldingScript();
  EXPECT_TRUE(script.starts_with("var zevroFolding = {runs: [0,1,48,0,58,1,65,0,91,1,97,0,123,1,"))
      << script.substr(0, 80);
  for (const FoldedLetter& letter : kFoldedLetters) {
    const std::string entry =
        std::to_string(letter.letter) + ":\"" + std::string(letter.folded) + "\"";
    EXPECT_NE(script.find(entry), std::string::npos) << entry;
  }
  EXPECT_NE(script.find("65:\"a\""), std::string::npos);
  // Runs of every kind beyond Latin-1: the combining accents, punctuation.
  EXPECT_NE(script.find(",768,2,880,0,"), std::string::npos);
  EXPECT_NE(script.find(",8192,1,"), std::string::npos);
}

}  // namespace
}  // namespace zevro::exporter
