#include "shared/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zevro {
namespace {

std::string Escaped(std::string_view text, Apostrophes apostrophes) {
  std::string out = "kept ";  // what the text is appended to stays
  AppendHtmlEscaped(text, apostrophes, &out);
  return out.substr(5);
}

TEST(HtmlTextTest, EscapesTheSpecialCharacters) {
  struct Case {
    std::string text;
    std::string kept;     // apostrophes kept
    std::string escaped;  // apostrophes escaped
  } const cases[] = {
      {"", "", ""},
      {"plain text, long enough for a word", "plain text, long enough for a word",
       "plain text, long enough for a word"},
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e'f", "a&amp;b&lt;c&gt;d&quot;e&#39;f"},
      {"&&", "&amp;&amp;", "&amp;&amp;"},
      {"'", "'", "&#39;"},
      {"http://example.org/?a=1&b=\"<x>\"zzz",
       "http://example.org/?a=1&amp;b=&quot;&lt;x&gt;&quot;zzz",
       "http://example.org/?a=1&amp;b=&quot;&lt;x&gt;&quot;zzz"},
      {std::string("\0&\xE9\xFF", 4), std::string("\0&amp;\xE9\xFF", 8),
       std::string("\0&amp;\xE9\xFF", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Escaped(c.text, Apostrophes::kKept), c.kept);
    EXPECT_EQ(Escaped(c.text, Apostrophes::kEscaped), c.escaped);
  }
}

// Every byte value at every place of texts of several lengths is escaped as
// it is alone, the bytes around it kept.
TEST(HtmlTextTest, EveryByteAtEveryPlace) {
  for (const Apostrophes apostrophes : {Apostrophes::kKept, Apostrophes::kEscaped}) {
    for (size_t length = 1; length <= 18; ++length) {
      for (size_t at = 0; at < length; ++at) {
        for (int b = 0; b < 256; ++b) {
          std::string text(length, 'x');
          text[at] = static_cast<char>(b);
          const std::string alone = Escaped(std::string(1, static_cast<char>(b)), apostrophes);
          const std::string expected = text.substr(0, at) + alone + text.substr(at + 1);
          ASSERT_EQ(Escaped(text, apostrophes), expected) << length << " " << at << " " << b;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zevro
