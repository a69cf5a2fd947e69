#include "exporter/search/page_text.h"

#include <gtest/gtest.h>

#include <string>

#include "exporter/search/html_tree.h"

namespace zevro::exporter {
namespace {

std::string HtmlText(const std::string& page, const std::string& charset = "") {
  const std::optional<PageText> text = DocumentText(page, TextKind::kHtml, charset);
  return text ? text->text : "(unread)";
}

TEST(PageTextTest, WhatAReaderSeesOfAPage) {
  struct Case {
    const char* page;
    const char* text;
  };
  const Case cases[] = {
      {"<title> Het  Caf\xE9 </title><p>Hallo\r\n  wereld", "Het Caf\xC3\xA9 Hallo wereld"},
      // Markup, comments, scripts, styles and what a browser of today or
      // with frames does not show.
      {"<p>een<!-- twee --><script>drie()</script><style>.vier{}</style>vijf"
       "<noscript>zes</noscript><noframes><a>zeven</a></noframes><iframe>acht</iframe>"
       "<noembed>negen</noembed><template>tien</template>elf",
       "een vijf elf"},
      // Inline elements join the text around them, others part it.
      {"Amster<b>dam</b> <font color=red>ro</font>tter<a href=x>dam</a> voor<br>beeld "
       "<table><td>cel<td>rij</table><p>alinea<div>blok</div>",
       "Amsterdam rotterdam voor beeld cel rij alinea blok"},
      // ALT texts, references, no-break spaces.
      {"<p>vo<img src=a.gif alt=\"Fiets\">or <area alt='kaart'>&eacute;&amp;&#233;&nbsp;x",
       "vo Fiets or kaart \xC3\xA9&\xC3\xA9 x"},
      {"<p>Caf\xE9 \x80 \x93"
       "aan\x94",
       "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9C"
       "aan\xE2\x80\x9D"},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlText(c.page), c.text) << c.page;
  const std::optional<PageText> titled =
      DocumentText("<TITLE>Eerste\n titel</TITLE><title>Tweede</title>", TextKind::kHtml, "");
  ASSERT_TRUE(titled);
  EXPECT_EQ(titled->title, "Eerste titel");
  // Beyond the limits of the tree builder, a page is not read.
  EXPECT_EQ(HtmlText(std::string(kMaxParsedTags + 1, '<')), "(unread)");
}

// A page too large to read whole still has the title of its head, read
// within the same limits.
TEST(PageTextTest, TheTitleOfAPageTooLargeToRead) {
  std::string tags;
  for (size_t i = 0; i <= kMaxParsedTags; ++i) tags += "<p>x";
  const std::string title = "<title>Caf\xE9  lijst</title>";
  const struct {
    std::string page;
    const char* charset;
    const char* title;
  } cases[] = {
      {title + tags, "", "Caf\xC3\xA9 lijst"},
      {"<title>Z\xC3\xBCrich</title>" + tags, "utf-8", "Z\xC3\xBCrich"},
      // More than the limit of bytes, with a title and few tags.
      {title + std::string(kMaxParsedPage, 'x') + "<p>", "", "Caf\xC3\xA9 lijst"},
      // A title that only comes after the head is not read.
      {tags + title, "", ""},
      {tags, "", ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(TooLargeToParse(c.page));
    EXPECT_EQ(TitleOfHead(c.page, c.charset), c.title) << c.page.substr(0, 40);
  }
}

TEST(PageTextTest, TheCharacterSetTheRecordNames) {
  struct Case {
    const char* bytes;
    const char* charset;
    const char* utf8;
  };
  const Case cases[] = {
      {"caf\xE9 \x80", "", "caf\xC3\xA9 \xE2\x82\xAC"},
      // ISO-8859-1 and ASCII as browsers read them: as Windows-1252.
      {"caf\xE9 \x80", "ISO-8859-1", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"caf\xE9 \x80", "us-ascii", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"Z\xC3\xBCrich \xFF!", "utf-8", "Z\xC3\xBCrich \xEF\xBF\xBD!"},
      // Forms that are no UTF-8 although the C library passes them on: five
      // bytes, a value beyond U+10FFFF; each of their bytes is U+FFFD.
      {"a\xFB\xAC\xB2\xB3\x81", "utf-8",
       "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80z", "UTF-8", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},
      {"\xA3\xF3\x64\xBC", "iso-8859-2", "\xC5\x81\xC3\xB3\x64\xC5\xBA"},
      {"\xF0\xD2\xC9", "koi8-r", "\xD0\x9F\xD1\x80\xD0\xB8"},
      // A set the system does not know, or a name with more than a name in
      // it, reads as Windows-1252.
      {"caf\xE9", "x-onbekend", "caf\xC3\xA9"},
      {"caf\xE9", "utf-8//IGNORE", "caf\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeText(c.bytes, c.charset), c.utf8) << c.charset;
  EXPECT_EQ(HtmlText("<p>Z\xC3\xBCrich", "utf-8"), "Z\xC3\xBCrich");
  const std::optional<PageText> plain =
      DocumentText("Platte <b>tekst</b>\r\n\r\nmet caf\xE9", TextKind::kPlain, "");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->text, "Platte <b>tekst</b> met caf\xC3\xA9");
  EXPECT_EQ(plain->title, "");
}

TEST(PageTextTest, WhatARecordHoldsAsText) {
  struct Case {
    std::optional<std::string> type;
    std::optional<std::string> local_name;
    std::optional<std::string> charset;
    TextKind kind;
    const char* charset_of;
  };
  const Case cases[] = {
      {"text/html", "M0A.GIF", std::nullopt, TextKind::kHtml, ""},
      {" Text/HTML; charset=\"utf-8\"", "M0A.HTM", std::nullopt, TextKind::kHtml, "utf-8"},
      {"text/html; charset=koi8-r", "M0A.HTM", "iso-8859-2", TextKind::kHtml, "iso-8859-2"},
      {"text/plain", "M0A.TXT", std::nullopt, TextKind::kPlain, ""},
      {"image/gif", "M0A.HTM", std::nullopt, TextKind::kNone, ""},
      {std::nullopt, "M0A.html", std::nullopt, TextKind::kHtml, ""},
      {std::nullopt, "M0A.TXT", std::nullopt, TextKind::kPlain, ""},
      {std::nullopt, std::nullopt, std::nullopt, TextKind::kNone, ""},
  };
  for (const Case& c : cases) {
    cacheindex::CacheRecord record;
    record.content_type = c.type;
    record.local_name = c.local_name;
    record.charset = c.charset;
    EXPECT_EQ(TextKindOf(record), c.kind) << c.type.value_or("-");
    EXPECT_EQ(CharsetOf(record), c.charset_of) << c.type.value_or("-");
  }
}

}  // namespace
}  // namespace zevro::exporter
