#include "scanner/report.h"

#include <gtest/gtest.h>

#include <string>

namespace zevro {
namespace {

class StringSink final : public LineSink {
 public:
  std::string text;
  int lines = 0;
  std::string& BeginLine() override { return text; }
  void EndLine() override { ++lines; }
};

// Lines 1 to 14 of every report dated 5 March 1997.
const char kHead[] =
    "<HTML>\r\n"
    "<HEAD>\r\n"
    "<!-- Dit bestand is de uitslag van het onderzoek op de Netscape cache -->\r\n"
    "<!-- Date: 5-3-1997 -->\r\n"
    "<!-- Dit bestand is automatisch gemaakt door het programma \"Zevro 1.0\" van het "
    "Zevro-team -->\r\n"
    "<!-- Ondersteuning en nieuwe versies: http://www.example.org/zevro/ -->\r\n"
    "<TITLE>Uitslag van het cache onderzoek</TITLE>\r\n"
    "</HEAD>\r\n"
    "<BODY bgcolor=\"#ffffff\">\r\n"
    "<CENTER><H1><FONT COLOR=\"RED\">Zevro 1.0</FONT><BR></H1>\r\n"
    "<H3>Geschreven door het Zevro-team, <A HREF=\"mailto:zevro@example.org\">"
    "zevro@example.org</A></H3>\r\n"
    "<H5>Vertaling: het Zevro-vertaalteam, <A HREF=\"mailto:vertaling@example.org\">"
    "vertaling@example.org</A></H5></CENTER>\r\n"
    "<H3>Deze URLs zijn in de cache aangetroffen:</H3>\r\n"
    "Om ze te zien gewoon klicken. Wanneer je geen verbinding hebt vergeet dan niet \"Verify "
    "documents: NEVER\" in Network Preferences dialoogkader van Netscape<BR><BR>\r\n";
// The PRE closed here is opened by the columns line, which differs with the options and so is part
// of neither constant.
const char kFoot[] = "</PRE></BODY></HTML>\r\n";

// Guards the expected text above, not the writer; the writer is held to it by the whole-page
// comparison.
TEST(ReportTest, FixedLines) {
  // Line 14 is 161 characters, as the page has always had it.
  std::string head = kHead;
  // The count runs from "Om ze" up to the line end and leaves the "\r\n" out.
  size_t start = head.find("Om ze");
  EXPECT_EQ(head.find("\r\n", start) - start, 161u);
}

// The whole page for two entries, for every combination of the options.
TEST(ReportTest, CompletePageForEveryOptionCombination) {
  const ReportEntry html{"M0ABC.HTM", "text/html", "http://example.org/index.html"};
  const ReportEntry gif{"M0DEF.GIF", "", "http://example.org/a.gif"};
  struct Case {
    bool local, type, title;
    const char* columns;
    const char* entries;
  } cases[] = {
      {false, false, false, "<PRE> Adres   <HR>\r\n",
       "<A HREF=\"http://example.org/index.html\">example.org/index.html</A>\r\n"
       "<A HREF=\"http://example.org/a.gif\">example.org/a.gif</A>\r\n"},
      {true, false, false, "<PRE> Lokale Naam &#09;Adres   <HR>\r\n",
       "M0ABC.HTM&#09;<A HREF=\"http://example.org/index.html\">example.org/index.html</A>\r\n"
       "M0DEF.GIF&#09;<A HREF=\"http://example.org/a.gif\">example.org/a.gif</A>\r\n"},
      {false, true, false, "<PRE> Soort  &#09; &#09;Adres   <HR>\r\n",
       "text/html&#09;<A HREF=\"http://example.org/index.html\">example.org/index.html</A>\r\n"
       "&#09;<A HREF=\"http://example.org/a.gif\">example.org/a.gif</A>\r\n"},
      {true, true, false, "<PRE> Lokale Naam &#09;Soort  &#09; &#09;Adres   <HR>\r\n",
       "M0ABC.HTM&#09;text/html&#09;<A HREF=\"http://example.org/index.html\">"
       "example.org/index.html</A>\r\n"
       "M0DEF.GIF&#09;&#09;<A HREF=\"http://example.org/a.gif\">example.org/a.gif</A>\r\n"},
      {false, false, true, "<PRE> Adres   <HR>\r\n",
       "<B>Titel van M0ABC.HTM</B>\r\n"
       "<A HREF=\"http://example.org/index.html\">example.org/index.html</A>\r\n"
       "<A HREF=\"http://example.org/a.gif\">example.org/a.gif</A>\r\n"},
      {true, false, true, "<PRE> Lokale Naam &#09;Adres   <HR>\r\n",
       "&#09; &#09; <B>Titel van M0ABC.HTM</B>\r\n"
       "M0ABC.HTM&#09;<A HREF=\"http://example.org/index.html\">example.org/index.html</A>\r\n"
       "M0DEF.GIF&#09;<A HREF=\"http://example.org/a.gif\">example.org/a.gif</A>\r\n"},
      {false, true, true, "<PRE> Soort  &#09; &#09;Adres   <HR>\r\n",
       "&#09; &#09; <B>Titel van M0ABC.HTM</B>\r\n"
       "text/html&#09;<A HREF=\"http://example.org/index.html\">example.org/index.html</A>\r\n"
       "&#09;<A HREF=\"http://example.org/a.gif\">example.org/a.gif</A>\r\n"},
      {true, true, true, "<PRE> Lokale Naam &#09;Soort  &#09; &#09;Adres   <HR>\r\n",
       "&#09; &#09; &#09; &#09; <B>Titel van M0ABC.HTM</B>\r\n"
       "M0ABC.HTM&#09;text/html&#09;<A HREF=\"http://example.org/index.html\">"
       "example.org/index.html</A>\r\n"
       "M0DEF.GIF&#09;&#09;<A HREF=\"http://example.org/a.gif\">example.org/a.gif</A>\r\n"},
  };
  for (const Case& c : cases) {
    StringSink sink;
    ReportWriter writer({c.local, c.type, c.title}, sink, [](std::string_view name) {
      return ShortString("Titel van " + std::string(name));
    });
    writer.WriteReportHeader({5, 3, 1997});
    writer.WriteReportEntry(html);
    writer.WriteReportEntry(gif);
    writer.WriteReportFooter();
    EXPECT_EQ(sink.text, std::string(kHead) + c.columns + c.entries + kFoot)
        << c.local << c.type << c.title;
  }
}

TEST(ReportTest, EmptyReportHasHeadColumnsAndFoot) {
  StringSink sink;
  // The title callback may be null here because the title option is off.
  ReportWriter writer({}, sink, nullptr);
  writer.WriteReportHeader({31, 12, 2026});
  writer.WriteReportFooter();
  // 14 head lines, the columns line and the foot.
  EXPECT_EQ(sink.lines, 16);
  EXPECT_NE(sink.text.find("<!-- Date: 31-12-2026 -->\r\n"), std::string::npos);
}

TEST(ReportTest, TitleLineOnlyForTypesEndingInLowerCaseHtml) {
  struct Case {
    const char* type;
    bool title;
  } cases[] = {{"text/html", true}, {"html", true}, {"text/HTML", false},
               {"text/htm", false}, {"", false},    {"tml", false}};
  for (const Case& c : cases) {
    StringSink sink;
    ReportWriter writer({false, false, true}, sink, [](std::string_view) { return ShortString(); });
    writer.WriteReportEntry({"M0A", c.type, "http://x/"});
    EXPECT_EQ(sink.lines, c.title ? 2 : 1) << c.type;
    if (c.title) {
      EXPECT_EQ(sink.text.substr(0, 9), "<B></B>\r\n");
    }
  }
}

// The first 7 characters are dropped and up to 50 of the rest are kept whole. A longer rest
// becomes its first 30 characters, "..." and its last 17, which is 50 again.
TEST(ReportTest, ShortenUrl) {
  std::string u57 = "http://" + std::string(50, 'x');
  EXPECT_EQ(ShortenUrl(u57).str(), u57.substr(7));
  // The characters after the prefix are all different, so a cut that is off by one shows. The
  // literal has 59; one is taken off to reach 58, the shortest length that is cut.
  std::string u58 = "http://abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOP";
  ASSERT_EQ(u58.size(), 59u);
  u58.pop_back();
  EXPECT_EQ(ShortenUrl(u58).str(), u58.substr(7, 30) + "..." + u58.substr(41));
  EXPECT_EQ(ShortenUrl(u58).size(), 50u);
  // Shorter than the 7 characters to drop: the result is empty, not an error.
  EXPECT_EQ(ShortenUrl("http:/").str(), "");
  EXPECT_EQ(ShortenUrl("http://").str(), "");
}

// Texts from the cache are escaped in the link line, after shortening; a
// long line is written whole with its end tag.
TEST(ReportTest, LinkLineIsEscapedAndNeverCut) {
  StringSink sink;
  ReportWriter writer({true, true, false}, sink, nullptr);
  std::string url = "http://example.org/?a=1&b=\"<x>\"" + std::string(200, 'z');
  writer.WriteReportEntry({"M0<A>", "text/\"x\"&", url});
  const std::string& line = sink.text;
  // The 44 characters are both columns with their separators, in escaped form.
  EXPECT_EQ(line.substr(0, 44), "M0&lt;A&gt;&#09;text/&quot;x&quot;&amp;&#09;");
  // The z's follow directly, without "...": the link target keeps the full URL, and only the
  // visible text is shortened.
  EXPECT_NE(line.find("HREF=\"http://example.org/?a=1&amp;b=&quot;&lt;x&gt;&quot;zzz"),
            std::string::npos);
  EXPECT_EQ(line.substr(line.size() - 6), "</A>\r\n");
  EXPECT_EQ(sink.lines, 1);
  // Between the tags only escaped text: no raw quote or angle bracket.
  std::string inner = line.substr(line.find("HREF=\"") + 6);
  // Takes off the closing "</A>" and line end, 6 characters, whose '<' would fail the next check.
  inner = inner.substr(0, inner.size() - 6);
  EXPECT_EQ(inner.find('<'), std::string::npos);
  // The first quote found must be the one that ends the HREF value; a raw quote from the URL would
  // come before it.
  EXPECT_EQ(inner.find('"'), inner.find("\">"));
}

}  // namespace
}  // namespace zevro
