// The report "result.htm": an HTML page listing every reported URL as a
// link inside one preformatted block, optionally with the local name, the
// content type and, for HTML pages, the page title. Every line ends with
// CR LF and is handed to the sink as one piece. Texts from the cache index
// are HTML-escaped in the link line; lines are never cut.
#ifndef ZEVRO_SCANNER_REPORT_H_
#define ZEVRO_SCANNER_REPORT_H_

#include <functional>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "scanner/scan.h"
#include "shared/short_string.h"

namespace zevro {

// Where report lines go, each made in place: BeginLine gives the text to
// append one whole line with its CR LF to (what it holds already is left
// as it is), EndLine ends the line.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual std::string& BeginLine() = 0;
  virtual void EndLine() = 0;
};

struct ReportOptions {
  bool ShowLocalName = false;
  bool ShowType = false;
  bool ExtractTitle = false;
};

// The text shown for a link: the URL without its first 7 characters, or,
// when that is longer than 50, its first 30 characters, "..." and its last
// 17 characters.
ShortString ShortenUrl(const ShortString& url);

class ReportWriter {
 public:
  // Gives the title of the cached file with that local name.
  using TitleReader = std::function<ShortString(std::string_view local_name)>;

  ReportWriter(const ReportOptions& options, LineSink& out, TitleReader read_title)
      : options_(options), out_(out), read_title_(std::move(read_title)) {}

  // The head of the page, dated `today`, and the column-heading line.
  void WriteReportHeader(const LocalDate& today);
  // The title line (for an HTML page, with titles on) and the link line,
  // each made in place in the sink.
  void WriteReportEntry(const ReportEntry& entry);
  // The last line of the page.
  void WriteReportFooter();

 private:
  // One fixed line: `text` and the line end.
  void WriteLine(std::string_view text);

  ReportOptions options_;
  LineSink& out_;
  TitleReader read_title_;
  std::string shortened_;
};

}  // namespace zevro

#endif  // ZEVRO_SCANNER_REPORT_H_
