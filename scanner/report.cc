#include "scanner/report.h"

#include <string>

namespace zevro {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kTab = "&#09;";
constexpr size_t kUrlPrefixDropped = 7;
constexpr size_t kShortUrlMax = 50;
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
    "<H5>Vertaling: de vertaler, <A HREF=\"mailto:vertaling@example.org\">"
    "vertaling@example.org</A></H5></CENTER>",
    "<H3>Deze URLs zijn in de cache aangetroffen:</H3>",
    "Om ze te zien gewoon klicken. Wanneer je geen verbinding hebt vergeet dan niet \"Verify "
    "documents: NEVER\" in Network Preferences dialoogkader van Netscape<BR><BR>",
};
constexpr std::string_view kColumnsStart = "<PRE> ";
constexpr std::string_view kColumnLocalName = "Lokale Naam &#09;";
constexpr std::string_view kColumnType = "Soort  &#09; &#09;";
constexpr std::string_view kColumnAddress = "Adres   <HR>";
constexpr std::string_view kTitleIndent = "&#09; &#09; ";
constexpr std::string_view kFooter = "</PRE></BODY></HTML>";

std::string Line(std::string_view text) {
  std::string line(text);
  line += kLineEnd;
  return line;
}

}  // namespace

ShortString ShortenUrl(const ShortString& url) {
  std::string_view rest = url.view();
  rest.remove_prefix(std::min(rest.size(), kUrlPrefixDropped));
  if (rest.size() <= kShortUrlMax) return ShortString(rest);
  std::string shortened(rest.substr(0, kShortUrlHead));
  shortened += "...";
  shortened += rest.substr(rest.size() - kShortUrlTail);
  return ShortString(shortened);
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

void ReportWriter::WriteReportHeader(const LocalDate& today) {
  for (std::string_view text : kHeaderLines) out_.WriteLine(Line(text));
  out_.WriteLine(Line("<!-- Date: " + std::to_string(today.day) + "-" +
                      std::to_string(today.month) + "-" + std::to_string(today.year) + " -->"));
  for (std::string_view text : kHeaderLinesAfterDate) out_.WriteLine(Line(text));
  std::string columns(kColumnsStart);
  if (options_.ShowLocalName) columns += kColumnLocalName;
  if (options_.ShowType) columns += kColumnType;
  columns += kColumnAddress;
  out_.WriteLine(Line(columns));
}

void ReportWriter::WriteReportEntry(const ReportEntry& entry) {
  std::string_view type = entry.ContentType.view();
  if (options_.ExtractTitle && type.size() >= kHtmlTypeSuffix.size() &&
      type.substr(type.size() - kHtmlTypeSuffix.size()) == kHtmlTypeSuffix) {
    std::string title_line;
    if (options_.ShowLocalName) title_line += kTitleIndent;
    if (options_.ShowType) title_line += kTitleIndent;
    title_line += "<B>";
    title_line += read_title_(entry.LocalName).view();
    title_line += "</B>";
    out_.WriteLine(Line(title_line));
  }
  std::string link;
  if (options_.ShowLocalName) {
    link += HtmlEscape(entry.LocalName.view());
    link += kTab;
  }
  if (options_.ShowType) {
    link += HtmlEscape(entry.ContentType.view());
    link += kTab;
  }
  link += "<A HREF=\"";
  link += HtmlEscape(entry.Url.view());
  link += "\">";
  link += HtmlEscape(ShortenUrl(entry.Url).view());
  link += "</A>";
  out_.WriteLine(Line(link));
}

void ReportWriter::WriteReportFooter() { out_.WriteLine(Line(kFooter)); }

}  // namespace zevro
