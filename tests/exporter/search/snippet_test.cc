/*
 * Checks how a typed search becomes folded words, how a text is tested for holding them and how a
 * piece of it is cut out with the hits marked. SearchWords::Of makes the words that HoldsEveryWord
 * and MakeSnippet take. While the user is still typing, the last word may count as the start of a
 * longer one. Marked turns a snippet's marks into brackets, so that text and marks can be compared
 * as one string.
 */
#include "exporter/search/snippet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zevro::exporter {
namespace {

// Marks are byte ranges with the end excluded, and must be in order without overlap, as `begin -
// at` is unsigned. In \"Het Café\" the mark 4 to 9 gives \"Het [Café]\", since é takes two bytes.
std::string Marked(const Snippet& snippet) {
  std::string text;
  size_t at = 0;
  for (const auto& [begin, end] : snippet.marks) {
    text +=
        snippet.text.substr(at, begin - at) + "[" + snippet.text.substr(begin, end - begin) + "]";
    at = end;
  }
  return text + snippet.text.substr(at);
}

TEST(SnippetTest, WordsOfASearch) {
  struct Case {
    const char* typed;
    bool while_typing;
    std::vector<std::string> words;
    bool prefix;
  };
  // A repeated word is kept once. The last word is a prefix while typing, unless a space or other
  // sign follows it; then \"kaart café kaart\" drops the earlier \"kaart\", so that the prefix
  // stays last.
  const Case cases[] = {
      {"Café  amsterdam", false, {"cafe", "amsterdam"}, false},
      {"Café amster", true, {"cafe", "amster"}, true},
      {"Café amster ", true, {"cafe", "amster"}, false},
      {"kaart café KAART", false, {"kaart", "cafe"}, false},
      {"kaart café kaa", true, {"kaart", "cafe", "kaa"}, true},
      {"kaart café kaart", true, {"cafe", "kaart"}, true},
      {"...", true, {}, false},
  };
  for (const Case& c : cases) {
    const SearchWords search = SearchWords::Of(c.typed, c.while_typing);
    EXPECT_EQ(search.words, c.words) << c.typed;
    EXPECT_EQ(search.last_is_prefix, c.prefix) << c.typed;
  }
  // Match gives the index of the word that fits, or -1. \"kaarten\" fits the prefix \"kaa\", but
  // \"gids\" is not the last word and must match whole.
  const SearchWords typing = SearchWords::Of("gids kaa", true);
  EXPECT_EQ(typing.Match("kaarten"), 1);
  EXPECT_EQ(typing.Match("gidsen"), -1);
  EXPECT_EQ(typing.Match("gids"), 0);
}

TEST(SnippetTest, EveryWordHeldAnywhere) {
  const std::string text = "Welkom in het Café aan de Gracht van Amsterdam.";
  EXPECT_TRUE(HoldsEveryWord(text, SearchWords::Of("amsterdam CAFE")));
  EXPECT_FALSE(HoldsEveryWord(text, SearchWords::Of("amsterdam rotterdam")));
  EXPECT_FALSE(HoldsEveryWord(text, SearchWords::Of("amster")));
  EXPECT_TRUE(HoldsEveryWord(text, SearchWords::Of("amster", true)));
  // A search without words finds nothing, rather than every text.
  EXPECT_FALSE(HoldsEveryWord(text, SearchWords::Of("")));
}

TEST(SnippetTest, APieceAroundTheFirstHitWithTheWordsMarked) {
  std::string before;
  // Words 14 to 19 take 8 characters each with their space, 48 in all; a seventh would make 56,
  // over 50. With \"Café\" that is 52, \" verder0\" to \" verder9\" bring it to 132, and three
  // more of 9 to 159, so \"verder12\" is the last within 160.
  for (int i = 0; i < 20; ++i) before += "woord" + std::to_string(i) + " ";
  std::string after;
  for (int i = 0; i < 40; ++i) after += " verder" + std::to_string(i);
  struct Case {
    std::string text;
    const char* search;
    std::string marked;
  };
  const Case cases[] = {
      // A short text whole, each hit marked, the signs after the last word
      // kept.
      {"Het Café en het café.", "cafe", "Het [Café] en het [café]."},
      // Far into a long text: from a word at most 50 characters before the
      // hit, to the last word within 160 characters of that start.
      {before + "Café" + after, "cafe",
       "\xE2\x80\xA6 woord14 woord15 woord16 woord17 woord18 woord19 [Café] verder0 verder1 "
       "verder2 verder3 verder4 verder5 verder6 verder7 verder8 verder9 verder10 verder11 "
       "verder12 \xE2\x80\xA6"},
      {"geen treffer", "cafe", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Marked(MakeSnippet(c.text, SearchWords::Of(c.search))), c.marked) << c.text;
  }
  // A prefix hit marks the whole word it begins, not just the typed letters.
  EXPECT_EQ(Marked(MakeSnippet("Kaart van Amsterdam", SearchWords::Of("kaart amster", true))),
            "[Kaart] van [Amsterdam]");
}

}  // namespace
}  // namespace zevro::exporter
