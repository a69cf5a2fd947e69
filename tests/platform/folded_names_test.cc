#include "platform/folded_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ascii_case.h"

namespace zevro {
namespace {

TEST(FoldedNamesTest, FindsTheEntryWithoutRegardToCase) {
  const std::string long_name = "M0" + std::string(30, 'x') + ".HTM";
  const std::vector<std::string> given = {"M0A.HTM", "m0b.gif", long_name, "fifteen_bytes.x",
                                          "sixteen_bytes.xy"};
  // Each with its place among the names as its note.
  FoldedNames names;
  for (size_t i = 0; i < given.size(); ++i)
    ASSERT_TRUE(names.Add(given[i], static_cast<uint8_t>(i)));
  names.Index();
  struct Case {
    std::string name;
    const char* found;  // the entry as the directory names it, or nullptr
  } cases[] = {
      {"M0A.HTM", "M0A.HTM"},
      {"m0a.htm", "M0A.HTM"},
      {"M0B.GIF", "m0b.gif"},
      {"M0C.HTM", nullptr},
      {"M0A.HT", nullptr},
      {"M0A.HTMX", nullptr},
      {"M0" + std::string(30, 'X') + ".htm", long_name.c_str()},
      {"M0" + std::string(29, 'X') + ".htm", nullptr},
      {"FIFTEEN_BYTES.X", "fifteen_bytes.x"},
      {"SIXTEEN_BYTES.XY", "sixteen_bytes.xy"},
      {"SIXTEEN_BYTES.X", nullptr},    // a stored name that is longer
      {"SIXTEEN_BYTES.XYZ", nullptr},  // and shorter
      {std::string("M0A.HTM\0", 8), nullptr},
      {"", nullptr},
  };
  std::set<size_t> ids;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<FoldedNames::Entry> found = names.Find(c.name);
    ASSERT_EQ(found.has_value(), c.found != nullptr);
    EXPECT_EQ(names.Contains(c.name), c.found != nullptr);
    if (found) {
      EXPECT_EQ(found->name, c.found);
      EXPECT_EQ(given[found->note], c.found);
      EXPECT_LT(found->id, names.ids());
      ids.insert(found->id);
    }
  }
  EXPECT_EQ(ids.size(), given.size());  // one id for each entry
}

// Of names that differ only in case, the first in byte order is the one
// found, in whichever order they are given.
TEST(FoldedNamesTest, FirstOfCaseTwinsInByteOrderWins) {
  const std::string long_upper = std::string(20, 'A');
  const std::string long_lower = std::string(20, 'a');
  const std::string long_mixed = "a" + std::string(19, 'A');
  for (const std::vector<std::string>& given :
       {std::vector<std::string>{"M0A.HTM", "m0a.htm", "m0A.htm", long_upper, long_lower,
                                 long_mixed},
        std::vector<std::string>{long_mixed, long_lower, long_upper, "m0A.htm", "m0a.htm",
                                 "M0A.HTM"}}) {
    const FoldedNames names(given);
    ASSERT_TRUE(names.Find("M0a.Htm"));
    EXPECT_EQ(names.Find("M0a.Htm")->name, "M0A.HTM");
    ASSERT_TRUE(names.Find(long_lower));
    EXPECT_EQ(names.Find(long_lower)->name, long_upper);
  }
}

// Only A to Z fold: every pair of bytes, in names of every length around the
// eight-byte words a name is read in, matches exactly when the bytes are equal
// after AsciiLower (bytes above 0x7F and the neighbours of the letters, such
// as '@', '[', '`' and '{', stay as they are).
TEST(FoldedNamesTest, OnlyAsciiLettersFold) {
  for (size_t length : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 12u, 16u, 20u}) {
    for (int a = 1; a < 256; ++a) {
      const FoldedNames names({std::string(length, static_cast<char>(a))});
      for (int b = 1; b < 256; ++b) {
        const bool same =
            AsciiLower(static_cast<unsigned char>(a)) == AsciiLower(static_cast<unsigned char>(b));
        ASSERT_EQ(names.Contains(std::string(length, static_cast<char>(b))), same)
            << length << " " << a << " " << b;
      }
    }
  }
}

TEST(FoldedNamesTest, ManyNamesAreAllFound) {
  std::vector<std::string> given;
  for (int i = 0; i < 5000; ++i) given.push_back("M0" + std::to_string(i) + ".HTM");
  const FoldedNames names(given);
  for (int i = 0; i < 5000; ++i) {
    ASSERT_TRUE(names.Contains("m0" + std::to_string(i) + ".htm")) << i;
  }
  EXPECT_FALSE(names.Contains("M05000.HTM"));
  EXPECT_FALSE(FoldedNames(std::vector<std::string>{}).Contains("M0A.HTM"));
  EXPECT_FALSE(FoldedNames().Contains("M0A.HTM"));  // not indexed
}

}  // namespace
}  // namespace zevro
