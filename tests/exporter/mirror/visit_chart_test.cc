/*
 * Checks how CountVisits spreads dates, in seconds since 1970, over bars of a day, week, month or
 * year, and how VisitChart draws those bars. The first test compares units, bar counts and start
 * dates over spans of different length. The second hands the counts on to VisitChart and looks for
 * pieces of its Dutch text. A date of 0 stands for no date throughout.
 */
#include "exporter/mirror/visit_chart.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace zevro::exporter {
namespace {

constexpr int32_t kDay = 86400;
constexpr int32_t k1997 = 852076800;  // 1997-01-01T00:00:00Z, a Wednesday

TEST(VisitChartTest, TheUnitFitsTheSpan) {
  struct Case {
    const char* name;
    std::vector<int32_t> dates;
    ChartUnit unit;
    std::vector<std::pair<std::string, uint64_t>> bars;
  };
  // Dates before 1970 must round down to their day: -1 is the last second of 1969-12-31, and -kDay
  // - 1 the last second of the day before. A case with empty `bars` leaves its bars uncompared.
  const Case cases[] = {
      {"three days",
       {k1997, k1997 + 3600, k1997 + 2 * kDay + 5, 0},
       ChartUnit::kDay,
       {{"1997-01-01", 2}, {"1997-01-02", 0}, {"1997-01-03", 1}}},
      {"weeks from Monday", {k1997, k1997 + 5 * kDay, k1997 + 70 * kDay}, ChartUnit::kWeek, {}},
      {"before 1970", {-1, -kDay - 1}, ChartUnit::kDay, {{"1969-12-30", 1}, {"1969-12-31", 1}}},
      {"months", {k1997, k1997 + 3650 * kDay}, ChartUnit::kMonth, {}},
      {"years",
       {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},
       ChartUnit::kYear,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VisitCounts counts = CountVisits(c.dates);
    EXPECT_EQ(counts.unit, c.unit);
    EXPECT_LE(counts.bars.size(), kMaxChartBars);
    uint64_t total = 0;
    for (const ChartBar& bar : counts.bars) total += bar.count;
    uint64_t dated = 0;
    // The bars must add up to the dates other than 0, so the first case counts 3 of its 4.
    for (int32_t date : c.dates) dated += date != 0;
    EXPECT_EQ(total, dated);
    if (!c.bars.empty()) {
      std::vector<std::pair<std::string, uint64_t>> bars;
      for (const ChartBar& bar : counts.bars) bars.emplace_back(bar.start, bar.count);
      EXPECT_EQ(bars, c.bars);
    }
  }
  // The first bar starts on Monday 1996-12-30 and takes Wednesday the 1st and Sunday the 5th;
  // Monday the 6th opens the second. Day 70 is 1997-03-12, in the week of 03-10, ten weeks after
  // the first, hence 11 bars.
  const VisitCounts weeks =
      CountVisits({k1997, k1997 + 4 * kDay, k1997 + 5 * kDay, k1997 + 70 * kDay});
  ASSERT_EQ(weeks.bars.size(), 11u);
  EXPECT_EQ(weeks.bars[0].start, "1996-12-30");  // the Monday before
  EXPECT_EQ(weeks.bars[0].count, 2u);            // up to Sunday the 5th
  EXPECT_EQ(weeks.bars[1].count, 1u);
  EXPECT_EQ(weeks.bars[10].start, "1997-03-10");
  // Ten years from 1997 hold two leap days, 3652 days, so 3650 days on is 2006-12-30.
  EXPECT_EQ(CountVisits({k1997, k1997 + 3650 * kDay}).bars.back().start, "2006-12-01");
  EXPECT_EQ(CountVisits({std::numeric_limits<int32_t>::min()}).bars[0].start, "1901-12-13");
}

TEST(VisitChartTest, ThePicture) {
  const std::string chart = VisitChart(CountVisits({k1997, k1997 + kDay, k1997 + kDay}));
  EXPECT_NE(chart.find("<svg"), std::string::npos);
  EXPECT_NE(chart.find("Bezochte pagina's per dag (3 pagina's, van 1997-01-01 tot en met "
                       "1997-01-02)"),
            std::string::npos);
  EXPECT_NE(chart.find("<title>1997-01-02: 2 pagina's</title>"), std::string::npos);
  EXPECT_NE(chart.find("<title>1997-01-01: 1 pagina</title>"), std::string::npos);
  // Without a single dated visit there is no picture, just a sentence.
  EXPECT_EQ(VisitChart(CountVisits({0, 0})),
            "<p class=\"visits\">Geen enkele pagina heeft een datum van bezoek.</p>\n");
}

}  // namespace
}  // namespace zevro::exporter
