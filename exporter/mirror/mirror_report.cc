#include "exporter/mirror/mirror_report.h"

#include <algorithm>
#include <string_view>

#include "exporter/common/iso_date.h"
#include "exporter/common/utf8_text.h"
#include "exporter/mirror/mirror_layout.h"
#include "exporter/mirror/visit_chart.h"
#include "shared/html_text.h"

namespace zevro::exporter {
namespace {

constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="nl">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Zevro: de cache als archief</title>
<style>
body { font-family: "DejaVu Sans", Verdana, sans-serif; font-size: 14px; margin: 1.5em; color: #222; }
h1 { font-size: 1.4em; margin: 0 0 0.3em; }
p.summary { margin: 0 0 1em; color: #444; }
figure.visits { margin: 0 0 1.2em; }
figure.visits figcaption { font-weight: bold; margin-bottom: 0.3em; }
figure.visits svg text { fill: #444; }
figure.visits .bar { fill: #3a6ea5; }
figure.visits .bar:hover { fill: #c0392b; }
figure.visits .axis { stroke: #888; stroke-width: 1; }
label.filter { display: inline-block; margin-bottom: 0.6em; }
#filter { width: 22em; padding: 0.2em; }
#count { margin-left: 1em; color: #444; }
table { border-collapse: collapse; width: 100%; }
th, td { border-bottom: 1px solid #ddd; padding: 0.25em 0.5em; text-align: left; vertical-align: top; }
td.address { word-break: break-all; }
td.address a, td.address span { display: -webkit-box; -webkit-box-orient: vertical; -webkit-line-clamp: 3; overflow: hidden; }
td.number { text-align: right; white-space: nowrap; }
td.date { white-space: nowrap; }
th button { font: inherit; font-weight: bold; background: none; border: none; padding: 0; cursor: pointer; }
th[aria-sort="ascending"] button::after { content: " \25B2"; content: " \25B2" / ""; }
th[aria-sort="descending"] button::after { content: " \25BC"; content: " \25BC" / ""; }
tr.absent td { color: #777; }
</style>
</head>
<body>
<h1>De cache als archief</h1>
)";

constexpr std::string_view kTableHead =
    R"(<label class="filter">Zoek in de tabel: <input id="filter" type="search" autocomplete="off"></label><span id="count"></span>
<table id="records">
<thead><tr>
<th data-type="text"><button type="button">Titel</button></th>
<th data-type="text"><button type="button">Adres</button></th>
<th data-type="text"><button type="button">Type</button></th>
<th data-type="number"><button type="button">Grootte</button></th>
<th data-type="number"><button type="button">Laatst bezocht (UTC)</button></th>
<th data-type="number"><button type="button">Laatst gewijzigd (UTC)</button></th>
<th data-type="text"><button type="button">Bewaard bestand</button></th>
</tr></thead>
<tbody>
)";

// Sorting and filtering, in the page itself.
constexpr std::string_view kScript = R"(</tbody>
</table>
<script>
(function () {
  "use strict";
  var table = document.getElementById("records");
  var body = table.tBodies[0];
  var heads = table.tHead.rows[0].cells;
  var rows = Array.prototype.slice.call(body.rows);
  var filter = document.getElementById("filter");
  var count = document.getElementById("count");
  var sorted = -1;
  var rising = true;
  rows.forEach(function (row, i) { row.order = i; });
  function key(row, column, numeric) {
    var cell = row.cells[column];
    var value = cell.getAttribute("data-sort");
    if (numeric) return value === null || value === "" ? -Infinity : Number(value);
    return value !== null ? value : cell.textContent;
  }
  function sortBy(column) {
    rising = sorted === column ? !rising : true;
    sorted = column;
    var numeric = heads[column].getAttribute("data-type") === "number";
    rows.sort(function (a, b) {
      var x = key(a, column, numeric);
      var y = key(b, column, numeric);
      var order = numeric ? (x < y ? -1 : x > y ? 1 : 0) : x.localeCompare(y, "nl");
      if (order === 0) order = a.order - b.order;
      return rising ? order : -order;
    });
    rows.forEach(function (row) { body.appendChild(row); });
    for (var i = 0; i < heads.length; i++) {
      heads[i].setAttribute("aria-sort", i === column ? (rising ? "ascending" : "descending") : "none");
    }
  }
  function show() {
    var text = filter.value.toLowerCase();
    var shown = 0;
    rows.forEach(function (row) {
      var hit = text === "" || row.textContent.toLowerCase().indexOf(text) !== -1;
      row.hidden = !hit;
      if (hit) shown++;
    });
    count.textContent = shown + " van " + rows.length + " records";
  }
  for (var i = 0; i < heads.length; i++) {
    heads[i].querySelector("button").addEventListener("click", sortBy.bind(null, i));
  }
  filter.addEventListener("input", show);
  show();
})();
</script>
</body>
</html>
)";

void AppendCacheText(std::string_view ansi, std::string* out) {
  std::string utf8;
  AppendAnsiAsUtf8(ansi, &utf8);
  AppendHtmlEscaped(utf8, Apostrophes::kEscaped, out);
}

// "1997-06-10 06:00:35", or nothing for 0.
std::string DateText(int32_t seconds) {
  if (seconds == 0) return "";
  std::string text = IsoDate(seconds);
  text[10] = ' ';
  text.pop_back();
  return text;
}

void AppendDateCell(int32_t seconds, std::string* out) {
  *out += "<td class=\"date\" data-sort=\"";
  if (seconds != 0) *out += std::to_string(seconds);
  *out += "\">" + DateText(seconds) + "</td>";
}

void AppendRow(const ReportRow& row, std::string* out) {
  *out += row.href.empty() ? "<tr class=\"absent\">" : "<tr>";
  *out += "<td>";
  AppendHtmlEscaped(row.title, Apostrophes::kEscaped, out);
  *out += "</td><td class=\"address\">";
  // A long address shows its first three lines; all of it is there for the
  // filter.
  if (!row.href.empty()) {
    *out += "<a href=\"";
    AppendHtmlEscaped(row.href, Apostrophes::kEscaped, out);
    *out += "\">";
  } else {
    *out += "<span>";
  }
  AppendCacheText(row.url, out);
  *out += row.href.empty() ? "</span>" : "</a>";
  *out += "</td><td>";
  AppendCacheText(row.content_type, out);
  *out += "</td><td class=\"number\" data-sort=\"" + std::to_string(row.size) + "\">" +
          std::to_string(row.size) + "</td>";
  AppendDateCell(row.last_visited, out);
  AppendDateCell(row.last_changed, out);
  *out += row.file_present ? "<td>ja</td>" : "<td>nee</td>";
  *out += "</tr>\n";
}

}  // namespace

std::string ReportHead(uint64_t records, uint64_t copies, const std::vector<int32_t>& page_visits,
                       std::string_view cache_directory) {
  std::string head(kHead);
  head += "<p class=\"summary\">Cachemap ";
  AppendHtmlEscaped(cache_directory, Apostrophes::kEscaped, &head);
  head += ": " + std::to_string(records) + " records, " + std::to_string(copies) +
          " bewaarde bestanden in de spiegel (map " + std::string(kSiteFolder) +
          "). Een adres met een link opent de bewaarde kopie.</p>\n";
  head += VisitChart(CountVisits(page_visits));
  head += kTableHead;
  return head;
}

void AppendReportRow(const ReportRow& row, std::string* out) { AppendRow(row, out); }

std::string_view ReportFoot() { return kScript; }

std::string ReportPage(const std::vector<ReportRow>& rows, std::string_view cache_directory) {
  const size_t copies = static_cast<size_t>(std::count_if(
      rows.begin(), rows.end(), [](const ReportRow& row) { return !row.href.empty(); }));
  std::vector<int32_t> visits;
  for (const ReportRow& row : rows) {
    if (row.is_page) visits.push_back(row.last_visited);
  }
  std::string page = ReportHead(rows.size(), copies, visits, cache_directory);
  for (const ReportRow& row : rows) AppendRow(row, &page);
  page += kScript;
  return page;
}

}  // namespace zevro::exporter
