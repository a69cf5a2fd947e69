// The picture of visits over time above the mirror's report: the pages
// visited (by their last-visited date) per day, week, month or year, as an
// inline SVG bar chart with Dutch labels. The unit is the smallest that
// gives at most kMaxChartBars bars: days for a span of up to 62 days, else
// weeks (from Monday, UTC), months or years.
#ifndef ZEVRO_EXPORTER_MIRROR_VISIT_CHART_H_
#define ZEVRO_EXPORTER_MIRROR_VISIT_CHART_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zevro::exporter {

inline constexpr size_t kMaxChartBars = 400;
inline constexpr int64_t kMaxDayBars = 62;

enum class ChartUnit { kDay, kWeek, kMonth, kYear };

struct ChartBar {
  std::string start;  // the first day of the bar, "YYYY-MM-DD"
  uint64_t count = 0;
};

struct VisitCounts {
  ChartUnit unit = ChartUnit::kDay;
  std::string first_visit;  // "YYYY-MM-DD" of the first and the last visit
  std::string last_visit;
  std::vector<ChartBar> bars;  // every unit from the first visit to the last, in order
};

// The visits counted per unit; `dates` are seconds since 1970 (UTC), 0 for
// a page without a visit date (not counted).
VisitCounts CountVisits(const std::vector<int32_t>& dates);

// The chart as a <figure> holding an <svg>, or a paragraph saying that no
// page has a visit date.
std::string VisitChart(const VisitCounts& counts);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_MIRROR_VISIT_CHART_H_
