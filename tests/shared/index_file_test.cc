/*
 * Fixes the text form of the index file in both directions: writing a line, parsing a line, and
 * splitting a text into lines.
 */
#include "shared/index_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zevro {
namespace {

TEST(IndexFileTest, FormatKeepsOneLinePerUrl) {
  EXPECT_EQ(FormatIndexLine(12, "M0ABC.HTM"), "12 M0ABC.HTM\r\n");
  EXPECT_EQ(FormatIndexLine(5000000000u, "M0X"), "5000000000 M0X\r\n");
  EXPECT_EQ(FormatIndexLine(1, "M0\r\nA\rB"), "1 M0??A?B\r\n");
}

// A number outside the signed 32-bit range counts as no number: 2147483647 is kept, 2147483648
// gives 0. The name begins after the first blank, so later blanks belong to it.
TEST(IndexFileTest, ParseLine) {
  struct Case {
    std::string line;
    int32_t number;
    std::string local_name;
  } cases[] = {
      {"12 M0ABC.HTM", 12, "M0ABC.HTM"},
      {"12 M0 A B", 12, "M0 A B"},
      {"M0ABC.HTM", 0, "M0ABC.HTM"},
      {" M0A", 0, "M0A"},
      {"+7 M0A", 7, "M0A"},
      {"-7 M0A", -7, "M0A"},
      {"1x M0A", 0, "M0A"},
      {"2147483647 M0A", 2147483647, "M0A"},
      {"2147483648 M0A", 0, "M0A"},
      {"-2147483648 M0A", -2147483647 - 1, "M0A"},
      {"99999999999999999999 M0A", 0, "M0A"},
      {"- M0A", 0, "M0A"},
  };
  for (const Case& c : cases) {
    IndexLine line = ParseIndexLine(c.line);
    EXPECT_EQ(line.number, c.number) << c.line;
    EXPECT_EQ(line.local_name.str(), c.local_name) << c.line;
  }
}

TEST(IndexFileTest, ReaderSplitsAtCarriageReturns) {
  // A lone LF stays inside its line. Of the 300 x's 255 remain; the other 45 are dropped and make
  // no line of their own.
  std::string text = "1 M0A\r\n2 M0B\r3 M0\nC\r\n\r\n" + std::string(300, 'x') + "\r\nlast";
  IndexFileReader reader(text);
  std::vector<std::string> lines;
  ShortString line;
  while (reader.Next(&line)) lines.push_back(line.str());
  EXPECT_EQ(lines, (std::vector<std::string>{"1 M0A", "2 M0B", "3 M0\nC", "", std::string(255, 'x'),
                                             "last"}));
}

}  // namespace
}  // namespace zevro
