// The mirror's report, OUT_DIR/index.html: the picture of visits over time
// (visit_chart.h) above one table of all live records of the cache, with
// the columns "Titel", "Adres", "Type", "Grootte", "Laatst bezocht",
// "Laatst gewijzigd" and "Bewaard bestand". A click on a column's heading
// sorts by it (again: the other way round), a text in the field above the
// table shows only the rows that hold it (letters in any case). The address
// of a record whose copy is in the mirror links to that copy. Everything
// the page needs is inside it (style sheet and script inline), so that it
// works from disk with no network. UTF-8; every text from the cache is
// HTML-escaped; Dutch.
#ifndef ZEVRO_EXPORTER_MIRROR_MIRROR_REPORT_H_
#define ZEVRO_EXPORTER_MIRROR_MIRROR_REPORT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zevro::exporter {

inline constexpr char kReportFileName[] = "index.html";

struct ReportRow {
  std::string url;           // as stored (Windows-1252)
  std::string title;         // UTF-8, or empty
  std::string content_type;  // as stored (Windows-1252), or empty
  uint32_t size = 0;         // the content length the record holds
  int32_t last_visited = 0;  // seconds since 1970 (UTC); 0: none
  int32_t last_changed = 0;
  bool file_present = false;  // the cached file is in the cache, a regular file
  bool is_page = false;       // an HTML page: counted in the picture of visits
  std::string href;           // the copy, relative to OUT_DIR; empty when none
};

// The whole page; it counts the copies in the mirror by the rows that link
// to one. `cache_directory` as given (the file system's bytes).
std::string ReportPage(const std::vector<ReportRow>& rows, std::string_view cache_directory);

// The same page in three parts, so that its rows need not be held at once:
// the head, with the summary of `records` rows and `copies` copies and the
// chart of the pages' last visits; each row; the foot.
std::string ReportHead(uint64_t records, uint64_t copies, const std::vector<int32_t>& page_visits,
                       std::string_view cache_directory);
void AppendReportRow(const ReportRow& row, std::string* out);
std::string ReportFoot();

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_MIRROR_MIRROR_REPORT_H_
