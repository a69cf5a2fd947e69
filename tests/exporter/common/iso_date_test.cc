#include "exporter/common/iso_date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zevro::exporter {
namespace {

TEST(IsoDateTest, Dates) {
  struct Case {
    int32_t seconds;
    const char* iso;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {852076800, "1997-01-01T00:00:00Z"},
      {883612799, "1997-12-31T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {std::numeric_limits<int32_t>::max(), "2038-01-19T03:14:07Z"},
      {std::numeric_limits<int32_t>::min(), "1901-12-13T20:45:52Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(IsoDate(c.seconds), c.iso) << c.seconds;
}

// The formatter that keeps the days it has seen writes what FormatIsoDate
// writes: around the day boundaries, across the whole range, for days that
// share a place in its table, and for a day seen again after others took
// its place.
TEST(IsoDateTest, FormatterOfManyDatesAgrees) {
  std::vector<int32_t> values = {std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::max(), 0, -1, 1};
  for (int64_t day = -400; day <= 400; ++day) {
    for (int64_t second : {-1, 0, 1, 43200, 86399}) values.push_back(int32_t(day * 86400 + second));
  }
  uint64_t state = 7;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    values.push_back(static_cast<int32_t>(state >> 32));
  }
  // Days 1024 apart, in turn, and back.
  for (int64_t k : {0, 1, 2, 1, 0, -1, -2, -1, 0}) {
    values.push_back(static_cast<int32_t>(852076800 + k * 1024 * 86400 + 3661));
  }
  IsoDateFormatter formatter;
  for (const int32_t seconds : values) {
    char text[kIsoDateSize];
    ASSERT_EQ(formatter.Format(seconds, text), kIsoDateSize);
    ASSERT_EQ(std::string(text, kIsoDateSize), IsoDate(seconds)) << seconds;
  }
}

TEST(IsoDateTest, ParsedDates) {
  EXPECT_EQ(ParseIsoDate("1997-01-01T00:00:00Z"), 852076800);
  EXPECT_EQ(ParseIsoDate("2000-02-29T23:59:59Z"), 951868799);
  EXPECT_EQ(ParseIsoDate("1901-12-13T20:45:52Z"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(ParseIsoDate("2100-01-01T00:00:00Z"), 4102444800);
  EXPECT_EQ(IsoDateOfTime(4102444800), "2100-01-01T00:00:00Z");
  for (const char* wrong : {"1997-02-29T00:00:00Z", "1997-13-01T00:00:00Z", "1997-01-01T24:00:00Z",
                            "1997-01-01T00:60:00Z", "1997-01-01 00:00:00Z", "1997-01-01T00:00:00",
                            "1997-01-01T00:00:00Z ", "97-01-01T00:00:00Z", "0999-01-01T00:00:00Z",
                            "199a-01-01T00:00:00Z", "", "nu"}) {
    EXPECT_EQ(ParseIsoDate(wrong), std::nullopt) << wrong;
  }
}

}  // namespace
}  // namespace zevro::exporter
