/*
 * Counts visits per calendar unit and draws the counts as text. CountVisits turns the timestamps
 * into day numbers since 1970, chooses a unit and fills one bar per unit; VisitChart takes that
 * result and works out sizes, labels and markup. Between them, UnitOf and FirstDayOf must stay
 * each other's inverse: the first day of unit i has to lie in unit i, or bars would carry the
 * wrong dates. Bar names are cut out of the date strings by position, so the fixed form that
 * DayText writes matters as well.
 */
#include "exporter/mirror/visit_chart.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace zevro::exporter {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr int64_t kDaySeconds = 86400;
// 1970-01-01 was a Thursday: day d lies d + 3 days after a Monday.
constexpr int64_t kDaysAfterMonday = 3;

constexpr int kPlotHeight = 120;
constexpr int kLeftMargin = 44;
constexpr int kRightMargin = 12;
constexpr int kTopMargin = 12;
constexpr int kBottomMargin = 28;
constexpr int kMinBarWidth = 2;
constexpr int kMaxBarWidth = 24;
constexpr int kPlotWidth = 800;
// The labels' font size, and a width per character that the report's fonts
// (DejaVu Sans, Verdana) stay within at that size, for the room the labels
// under the axis take; the space between two of them.
constexpr int kLabelFontPx = 11;
constexpr int kLabelCharWidth = 8;
constexpr int kLabelGap = 12;

// Rounds down where plain division rounds towards zero. A visit one second before 1970 is -1 /
// 86400 = 0, corrected to day -1, which is 1969-12-31.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

year_month_day DateOf(int64_t day) { return year_month_day{sys_days{days{day}}}; }

int64_t DayOf(const year_month_day& date) { return sys_days{date}.time_since_epoch().count(); }

std::string DayText(int64_t day) {
  const year_month_day date = DateOf(day);
  // Ten characters and the terminator fit: 32-bit seconds stay within the years 1901 to 2038.
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// The index of the unit that holds `day`, and the first day of a unit.
int64_t UnitOf(ChartUnit unit, int64_t day) {
  switch (unit) {
    case ChartUnit::kDay:
      return day;
    case ChartUnit::kWeek:
      // Day 0, a Thursday, gives 3 / 7 = week 0, and day 4, the Monday after it, gives 7 / 7 =
      // week 1. Back again, week 0 starts at day -3, Monday 1969-12-29.
      return FloorDiv(day + kDaysAfterMonday, 7);
    case ChartUnit::kMonth: {
      const year_month_day date = DateOf(day);
      // Months are numbered through across years, so that a difference of two indexes is a number
      // of months. March 1997 is 1997 * 12 + 2 = 23966; FirstDayOf divides by 12 to get 1997 and
      // the remainder 2, month 3.
      return int64_t{static_cast<int>(date.year())} * 12 + static_cast<unsigned>(date.month()) - 1;
    }
    case ChartUnit::kYear:
      return static_cast<int>(DateOf(day).year());
  }
  return day;
}

int64_t FirstDayOf(ChartUnit unit, int64_t index) {
  using std::chrono::month;
  using std::chrono::year;
  switch (unit) {
    case ChartUnit::kDay:
      return index;
    case ChartUnit::kWeek:
      return index * 7 - kDaysAfterMonday;
    case ChartUnit::kMonth:
      return DayOf(year_month_day{
          year{static_cast<int>(FloorDiv(index, 12))},
          month{static_cast<unsigned>(index - FloorDiv(index, 12) * 12 + 1)}, std::chrono::day{1}});
    case ChartUnit::kYear:
      return DayOf(year_month_day{year{static_cast<int>(index)}, month{1}, std::chrono::day{1}});
  }
  return index;
}

const char* UnitWord(ChartUnit unit) {
  switch (unit) {
    case ChartUnit::kDay:
      return "dag";
    case ChartUnit::kWeek:
      return "week";
    case ChartUnit::kMonth:
      return "maand";
    case ChartUnit::kYear:
      return "jaar";
  }
  return "";
}

// "week van 1997-03-03", "maand 1997-03", ...
std::string BarName(ChartUnit unit, const std::string& start) {
  switch (unit) {
    case ChartUnit::kDay:
      return start;
    case ChartUnit::kWeek:
      return "week van " + start;
    case ChartUnit::kMonth:
      // Cuts "1997-03-01" to "1997-03"; for a year, four characters are kept.
      return start.substr(0, 7);
    case ChartUnit::kYear:
      return start.substr(0, 4);
  }
  return start;
}

int LabelWidth(const std::string& label) {
  // Bytes stand for characters here, which holds because the bar names are pure ASCII.
  return static_cast<int>(label.size()) * kLabelCharWidth;
}

std::string Pages(uint64_t count) {
  return std::to_string(count) + (count == 1 ? " pagina" : " pagina's");
}

}  // namespace

VisitCounts CountVisits(const std::vector<int32_t>& dates) {
  VisitCounts counts;
  std::vector<int64_t> visit_days;
  for (int32_t seconds : dates) {
    if (seconds != 0) visit_days.push_back(FloorDiv(seconds, kDaySeconds));
  }
  // Without bars, VisitChart writes its paragraph instead of a chart. It also keeps minmax_element
  // from giving end iterators, which may not be read.
  if (visit_days.empty()) return counts;
  const auto [low, high] = std::minmax_element(visit_days.begin(), visit_days.end());
  const int64_t first = *low;
  const int64_t last = *high;
  counts.first_visit = DayText(first);
  counts.last_visit = DayText(last);
  // The fallback when no finer unit fits. It needs no limit of its own: the years 1901 to 2038
  // make at most 138 bars.
  counts.unit = ChartUnit::kYear;
  for (ChartUnit unit : {ChartUnit::kDay, ChartUnit::kWeek, ChartUnit::kMonth}) {
    // Counts the units touched, not whole ones, so a Sunday and the Monday after it make two
    // weeks. A span of 62 days is still drawn in days; 63 days become 9 or 10 weeks.
    const int64_t bars = UnitOf(unit, last) - UnitOf(unit, first) + 1;
    if ((unit == ChartUnit::kDay && bars <= kMaxDayBars) ||
        (unit != ChartUnit::kDay && bars <= static_cast<int64_t>(kMaxChartBars))) {
      counts.unit = unit;
      break;
    }
  }
  const int64_t first_unit = UnitOf(counts.unit, first);
  const int64_t last_unit = UnitOf(counts.unit, last);
  // Units without a visit get a bar too, with count 0, so that the axis stays even in time.
  counts.bars.resize(static_cast<size_t>(last_unit - first_unit + 1));
  for (int64_t i = first_unit; i <= last_unit; ++i) {
    // The first bar may start before the first visit: a visit on 1997-03-15 counted by month has
    // the start 1997-03-01.
    counts.bars[static_cast<size_t>(i - first_unit)].start = DayText(FirstDayOf(counts.unit, i));
  }
  for (int64_t day : visit_days) {
    ++counts.bars[static_cast<size_t>(UnitOf(counts.unit, day) - first_unit)].count;
  }
  return counts;
}

std::string VisitChart(const VisitCounts& counts) {
  if (counts.bars.empty()) {
    return "<p class=\"visits\">Geen enkele pagina heeft een datum van bezoek.</p>\n";
  }
  uint64_t total = 0;
  uint64_t most = 0;
  for (const ChartBar& bar : counts.bars) {
    total += bar.count;
    most = std::max(most, bar.count);
  }
  const int bars = static_cast<int>(counts.bars.size());
  // Under the axis, the first bar's name at the left and the last one's at
  // the right, or one name for a single bar; the bars are widened to make
  // room for them.
  const std::string first_label = BarName(counts.unit, counts.bars.front().start);
  const std::string last_label = BarName(counts.unit, counts.bars.back().start);
  const int label_room = bars == 1 ? LabelWidth(first_label)
                                   : LabelWidth(first_label) + kLabelGap + LabelWidth(last_label);
  // The empty case has returned above, so `bars` is not zero. 62 bars get 800 / 62 = 12 pixels
  // each, and 400 bars get 2.
  int bar_width = std::clamp(kPlotWidth / bars, kMinBarWidth, kMaxBarWidth);
  // Rounded up, so that the labels fit. Twelve week bars of 24 pixels take 288, but two names of
  // 19 characters need 152 + 12 + 152 = 316; (316 + 11) / 12 gives 27, and 324 in all.
  if (bars * bar_width < label_room) bar_width = (label_room + bars - 1) / bars;
  const int width = kLeftMargin + bars * bar_width + kRightMargin;
  const int height = kTopMargin + kPlotHeight + kBottomMargin;
  const int base = kTopMargin + kPlotHeight;
  const std::string word = UnitWord(counts.unit);
  // Goes unescaped into both an element and a double-quoted attribute, so it must hold no markup
  // characters or double quotes. The fixed words, the numbers and the dates from CountVisits have
  // none.
  const std::string caption = "Bezochte pagina's per " + word + " (" + Pages(total) + ", van " +
                              counts.first_visit + " tot en met " + counts.last_visit + ")";
  std::string svg;
  svg += "<figure class=\"visits\">\n<figcaption>" + caption + "</figcaption>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" aria-label=\"" + caption +
         "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
         "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
         "\" font-size=\"" + std::to_string(kLabelFontPx) + "px\">\n";
  svg += "<line class=\"axis\" x1=\"" + std::to_string(kLeftMargin) + "\" y1=\"" +
         std::to_string(base) + "\" x2=\"" + std::to_string(width - kRightMargin) + "\" y2=\"" +
         std::to_string(base) + "\"/>\n";
  svg += "<text x=\"" + std::to_string(kLeftMargin - 4) + "\" y=\"" +
         std::to_string(kTopMargin + 10) + "\" text-anchor=\"end\">" + std::to_string(most) +
         "</text>\n";
  svg += "<text x=\"" + std::to_string(kLeftMargin - 4) + "\" y=\"" + std::to_string(base) +
         "\" text-anchor=\"end\">0</text>\n";
  for (int i = 0; i < bars; ++i) {
    const ChartBar& bar = counts.bars[static_cast<size_t>(i)];
    // Multiplies before dividing, as the integer division would otherwise give 0 for every bar
    // below the highest: 3 of 7 visits are 360 / 7 = 51 pixels. The max avoids a division by zero
    // when all counts are 0.
    const int bar_height = static_cast<int>(bar.count * static_cast<uint64_t>(kPlotHeight) /
                                            std::max<uint64_t>(most, 1));
    // SVG's y grows downwards, so a bar starts at its top, base - bar_height. One pixel of the
    // bar's width is left as a gap to the next.
    svg += "<rect class=\"bar\" x=\"" + std::to_string(kLeftMargin + i * bar_width) + "\" y=\"" +
           std::to_string(base - bar_height) + "\" width=\"" +
           std::to_string(std::max(1, bar_width - 1)) + "\" height=\"" +
           std::to_string(bar_height) + "\"><title>" + BarName(counts.unit, bar.start) + ": " +
           Pages(bar.count) + "</title></rect>\n";
  }
  svg += "<text x=\"" + std::to_string(kLeftMargin) + "\" y=\"" + std::to_string(height - 8) +
         "\" text-anchor=\"start\">" + first_label + "</text>\n";
  if (bars > 1) {
    svg += "<text x=\"" + std::to_string(width - kRightMargin) + "\" y=\"" +
           std::to_string(height - 8) + "\" text-anchor=\"end\">" + last_label + "</text>\n";
  }
  svg += "</svg>\n</figure>\n";
  return svg;
}

}  // namespace zevro::exporter
