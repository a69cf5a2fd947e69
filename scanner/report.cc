/*
 * Builds the HTML page line by line, each line appended to the sink's own text between BeginLine
 * and EndLine. The header opens a PRE block, the entries fill it and the footer closes it, so the
 * writer's calls must come in that order. The options choose the columns, and the heading line and
 * the entries test them in the same order to stay aligned.
 */
#include "scanner/report.h"

#include <algorithm>
#include <string>

#include "shared/credits.h"
#include "shared/html_text.h"

namespace zevro {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kTab = "&#09;";
constexpr size_t kUrlPrefixDropped = 7;
constexpr size_t kShortUrlMax = 50;
// Head, three dots and tail make 30 + 3 + 17 = 50 characters, exactly kShortUrlMax.
constexpr size_t kShortUrlHead = 30;
constexpr size_t kShortUrlTail = 17;
constexpr std::string_view kHtmlTypeSuffix = "html";

constexpr std::string_view kHeaderLines[] = {
    "<HTML>",
    "<HEAD>",
    "<!-- Dit bestand is de uitslag van het onderzoek op de Netscape cache -->",
};
constexpr std::string_view kHeaderLinesAfterDate[] = {
    "<!-- Dit bestand is automatisch gemaakt door het programma \"Zevro 1.0\" van het "
    "Zevro-team -->",
    "<!-- Ondersteuning en nieuwe versies: http://www.example.org/zevro/ -->",
    "<TITLE>Uitslag van het cache onderzoek</TITLE>",
    "</HEAD>",
    "<BODY bgcolor=\"#ffffff\">",
    "<CENTER><H1><FONT COLOR=\"RED\">Zevro 1.0</FONT><BR></H1>",
    "<H3>Geschreven door het Zevro-team, <A HREF=\"mailto:zevro@example.org\">"
    "zevro@example.org</A></H3>",
    "<H5>Vertaling: het Zevro-vertaalteam, <A HREF=\"mailto:vertaling@example.org\">"
    "vertaling@example.org</A></H5></CENTER>",
    "<H3>Deze URLs zijn in de cache aangetroffen:</H3>",
    "Om ze te zien gewoon klicken. Wanneer je geen verbinding hebt vergeet dan niet \"Verify "
    "documents: NEVER\" in Network Preferences dialoogkader van Netscape<BR><BR>",
};
// The makers and the translators by the one name each that the about box
// gives them too.
static_assert(Names(kHeaderLinesAfterDate[0], kMakersName));
// The indexes count array elements, and adjacent literals join into one element; a line inserted
// before them shifts the numbers.
static_assert(Names(kHeaderLinesAfterDate[6], kMakersName) &&
              Names(kHeaderLinesAfterDate[6], kMakersAddress));
static_assert(Names(kHeaderLinesAfterDate[7], kTranslatorsName) &&
              Names(kHeaderLinesAfterDate[7], kTranslatorsAddress));
constexpr std::string_view kColumnsStart = "<PRE> ";
constexpr std::string_view kColumnLocalName = "Lokale Naam &#09;";
constexpr std::string_view kColumnType = "Soort  &#09; &#09;";
constexpr std::string_view kColumnAddress = "Adres   <HR>";
constexpr std::string_view kTitleIndent = "&#09; &#09; ";
constexpr std::string_view kFooter = "</PRE></BODY></HTML>";

}  // namespace

void AppendShortenedUrl(std::string_view url, std::string* out) {
  std::string_view rest = url;
  // The min keeps the call valid for a URL of fewer than 7 characters, which leaves an empty text.
  rest.remove_prefix(std::min(rest.size(), kUrlPrefixDropped));
  // A URL of 57 characters leaves 50 and stays whole; one of 58 leaves 51 and is cut to 50.
  if (rest.size() <= kShortUrlMax) {
    out->append(rest);
    return;
  }
  out->append(rest.substr(0, kShortUrlHead));
  out->append("...");
  out->append(rest.substr(rest.size() - kShortUrlTail));
}

ShortString ShortenUrl(const ShortString& url) {
  std::string shortened;
  AppendShortenedUrl(url.view(), &shortened);
  return ShortString(shortened);
}

void ReportWriter::WriteLine(std::string_view text) {
  std::string& line = out_.BeginLine();
  line += text;
  line += kLineEnd;
  out_.EndLine();
}

void ReportWriter::WriteReportHeader(const LocalDate& today) {
  for (std::string_view text : kHeaderLines) WriteLine(text);
  // Nothing is padded: day 5 of month 3 is written as 5-3.
  WriteLine("<!-- Date: " + std::to_string(today.day) + "-" + std::to_string(today.month) + "-" +
            std::to_string(today.year) + " -->");
  for (std::string_view text : kHeaderLinesAfterDate) WriteLine(text);
  std::string columns(kColumnsStart);
  if (options_.ShowLocalName) columns += kColumnLocalName;
  if (options_.ShowType) columns += kColumnType;
  columns += kColumnAddress;
  WriteLine(columns);
}

void ReportWriter::WriteReportEntry(const ReportEntry& entry) {
  const std::string_view local_name = entry.LocalName;
  const std::string_view type = entry.ContentType;
  const std::string_view url = entry.Url;
  // The size test comes first, because the subtraction would wrap for a type shorter than the
  // suffix. Case counts: text/html matches, text/HTML does not.
  if (options_.ExtractTitle && type.size() >= kHtmlTypeSuffix.size() &&
      type.substr(type.size() - kHtmlTypeSuffix.size()) == kHtmlTypeSuffix) {
    // Read before BeginLine, so that no line is open in the sink while the callback runs.
    const ShortString title = read_title_(local_name);
    std::string& line = out_.BeginLine();
    // One indent for each column shown, which moves the title towards the address column.
    if (options_.ShowLocalName) line += kTitleIndent;
    if (options_.ShowType) line += kTitleIndent;
    line += "<B>";
    line += title.view();
    line += "</B>";
    line += kLineEnd;
    out_.EndLine();
  }
  std::string& line = out_.BeginLine();
  if (options_.ShowLocalName) {
    AppendHtmlEscaped(local_name, Apostrophes::kKept, &line);
    line += kTab;
  }
  if (options_.ShowType) {
    AppendHtmlEscaped(type, Apostrophes::kKept, &line);
    line += kTab;
  }
  line += "<A HREF=\"";
  // The line may already hold the columns and earlier text of the sink, so the URL's length is
  // measured from here.
  const size_t url_start = line.size();
  AppendHtmlEscaped(url, Apostrophes::kKept, &line);
  // An escape is longer than the character it replaces, so an equal length means that nothing was
  // escaped.
  const bool url_escaped = line.size() != url_start + url.size();
  line += "\">";
  if (url_escaped) {
    // Shortened first and escaped after, so that the cut cannot fall inside an escape and the
    // limit of 50 counts the characters shown.
    shortened_.clear();
    AppendShortenedUrl(url, &shortened_);
    AppendHtmlEscaped(shortened_, Apostrophes::kKept, &line);
  } else {
    AppendShortenedUrl(url, &line);  // a part of a URL with nothing to escape
  }
  line += "</A>";
  line += kLineEnd;
  out_.EndLine();
}

void ReportWriter::WriteReportFooter() { WriteLine(kFooter); }

}  // namespace zevro
