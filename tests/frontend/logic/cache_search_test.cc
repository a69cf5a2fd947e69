/*
 * Checks the search for a folded text in the cache index, which reads the file block by block and
 * reports a 1-based position together with a found flag. A table of edge cases runs through both
 * kernels, and separate tests cover failing reads and positions beyond 32 bits. A plain reference
 * search then serves as the measure for both kernels on random files. The reference and the table
 * describe the same rules, so a change in behaviour has to be made in both.
 */
#include "frontend/logic/cache_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

#include "frontend/logic/fold.h"
#include "tests/support/string_file.h"

namespace zevro {
namespace {

// The cases are written relative to the block size, so they stay on the block borders if that size
// changes.
constexpr size_t kBlock = kSearchBlockSize;

// `size` bytes of '.', with `text` at the 0-based `offset`.
std::string Place(size_t size, size_t offset, std::string_view text) {
  // The replaced stretch is as long as the text, so the content keeps its size as long as the text
  // fits behind the offset.
  std::string content(size, '.');
  content.replace(offset, text.size(), text);
  return content;
}

// The start is a 0-based offset but the position found is 1-based: "HTTP" at offset 2 in "..HTTPx"
// is found at 3.
struct SearchCase {
  const char* name;
  std::string content;
  int64_t start;
  std::string pattern;
  MatchEnd match_end;
  std::optional<int64_t> position;  // nothing: not found
};

// A block of n bytes is tried at positions 1 to n - len, so a match that ends on the file's last
// byte is not found: "..HTTP" has n = 6 and len = 4, and position 3 is not tried. One more byte
// makes n = 7 and finds it. In a full block, a match at offset kBlock - 4 is likewise left to the
// next block, which starts at that very offset. Texts with a zero byte carry an explicit length,
// since a plain literal would stop at the zero.
const SearchCase kSearchCases[] = {
    {"empty pattern", "HTTP://", 0, "", MatchEnd::kAnyByte, std::nullopt},
    {"file of exactly start + len bytes", "xHTTP", 1, "HTTP", MatchEnd::kAnyByte, std::nullopt},
    {"file shorter than start + len", "xHTT", 1, "HTTP", MatchEnd::kAnyByte, std::nullopt},
    {"start beyond the end", "HTTP://x", 100, "HTTP", MatchEnd::kAnyByte, std::nullopt},
    {"negative start", "HTTP://x", -1, "HTTP", MatchEnd::kAnyByte, std::nullopt},
    {"match ending on the last byte", "..HTTP", 0, "HTTP", MatchEnd::kAnyByte, std::nullopt},
    {"same match and one more byte", "..HTTPx", 0, "HTTP", MatchEnd::kAnyByte, 3},
    {"match across the block border", Place(2 * kBlock, kBlock - 2, "HTTP"), 0, "HTTP",
     MatchEnd::kAnyByte, kBlock - 1},
    {"last start tried in the first block", Place(2 * kBlock, kBlock - 5, "HTTP"), 0, "HTTP",
     MatchEnd::kAnyByte, kBlock - 4},
    {"match starting in the last len bytes of a full block", Place(2 * kBlock, kBlock - 4, "HTTP"),
     0, "HTTP", MatchEnd::kAnyByte, kBlock - 3},
    {"match starting on the last byte of a full block", Place(2 * kBlock, kBlock - 1, "HTTP"), 0,
     "HTTP", MatchEnd::kAnyByte, kBlock},
    {"match in the third block", Place(3 * kBlock, 2 * kBlock, "HTTP"), 0, "HTTP",
     MatchEnd::kAnyByte, 2 * kBlock + 1},
    {"block border moved by the start", Place(2 * kBlock, kBlock + 2, "HTTP"), 5, "HTTP",
     MatchEnd::kAnyByte, kBlock + 3},
    {"file of exactly one full block, match at its end", Place(kBlock, kBlock - 5, "HTTP"), 0,
     "HTTP", MatchEnd::kAnyByte, kBlock - 4},
    {"match beginning one byte before start", Place(100, 10, "HTTP://"), 11, "HTTP",
     MatchEnd::kAnyByte, std::nullopt},
    {"match beginning at start", Place(100, 10, "HTTP://"), 10, "HTTP", MatchEnd::kAnyByte, 11},
    {"two matches: the first wins", "..HTTP..HTTP..", 0, "HTTP", MatchEnd::kAnyByte, 3},
    {"prefix of a longer text matches there", std::string("..HTTP://A/B\0..HTTP://A\0..", 26), 0,
     "HTTP://A", MatchEnd::kAnyByte, 3},
    {"whole text: prefix of a longer one passed over",
     std::string("..HTTP://A/B\0..HTTP://A\0..", 26), 0, "HTTP://A", MatchEnd::kEndOfText, 16},
    {"whole text: none but the prefix", std::string("..HTTP://A/B\0....", 17), 0, "HTTP://A",
     MatchEnd::kEndOfText, std::nullopt},
    {"whole text ending at the last byte", std::string("..HTTP\0", 7), 0, "HTTP",
     MatchEnd::kEndOfText, 3},
    {"whole text whose zero opens the next block", Place(2 * kBlock, kBlock - 4, {"HTTP\0", 5}), 0,
     "HTTP", MatchEnd::kEndOfText, kBlock - 3},
    {"case and table accents fold", "x h\xE9llo \xC4\xE4\xE0\xC9\xE9 y", 0, "HELLO AAAEE",
     MatchEnd::kAnyByte, 3},
    {"accented first byte", "x\340BCx", 0, "ABC", MatchEnd::kAnyByte, 2},
    {"A grave and a tilde fold to nothing", "x\xC0\xE3x\xC0\xE3x", 0, "AA", MatchEnd::kAnyByte,
     std::nullopt},
    {"A grave and a tilde match themselves", "x\xC0\xE3x", 0, "\xC0\xE3", MatchEnd::kAnyByte, 2},
    {"pattern with a lower-case letter", "xhttpx xHTTPx", 0, "HTTp", MatchEnd::kAnyByte,
     std::nullopt},
    {"pattern with a table letter", "x\xE9x Ex", 0, "\xE9", MatchEnd::kAnyByte, std::nullopt},
};

// GoogleTest uses this to print a case by its name instead of by its raw bytes.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class SearchEdgeTest : public ::testing::TestWithParam<SearchCase> {};

// Both kernels must give the same answers, so each case runs through both.
constexpr SearchKernel kKernels[] = {SearchKernel::kFastest, SearchKernel::kPortable};

TEST_P(SearchEdgeTest, FindsTheWrittenPosition) {
  const SearchCase& c = GetParam();
  for (SearchKernel kernel : kKernels) {
    StringFile file(c.content);
    CacheIndexSearch search(kernel);
    const int64_t position =
        search.FindInCacheIndex(&file, c.start, ShortString(c.pattern), c.match_end);
    ASSERT_EQ(search.found(), c.position.has_value()) << static_cast<int>(kernel);
    // The position is compared only after a find; for a failed search only the flag is checked.
    if (c.position) {
      EXPECT_EQ(position, *c.position) << static_cast<int>(kernel);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchEdgeTest, ::testing::ValuesIn(kSearchCases),
                         [](const ::testing::TestParamInfo<SearchCase>& param_info) {
                           std::string name = param_info.param.name;
                           for (char& ch : name) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must remain different after the replacement. The
                             // cast is needed because isalnum is undefined for negative char
                             // values.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(CacheIndexSearchTest, EmptyPatternReadsNothingAndEveryFailureClearsTheFlag) {
  CacheIndexSearch search;
  StringFile file("..HTTP..");
  search.FindInCacheIndex(&file, 0, ShortString("HTTP"));
  // A successful search comes first so that the flag is set; otherwise a search that forgot to
  // clear it would go unnoticed.
  ASSERT_TRUE(search.found());
  search.FindInCacheIndex(&file, 0, ShortString(""));
  EXPECT_FALSE(search.found());
  // The file fits in one block, so the first search made the one read and the empty pattern added
  // none.
  EXPECT_EQ(file.reads(), 1);

  search.FindInCacheIndex(&file, 0, ShortString("HTTP"));
  ASSERT_TRUE(search.found());
  file.set_fail(true);
  search.FindInCacheIndex(&file, 0, ShortString("HTTP"));
  EXPECT_FALSE(search.found());

  search.FindInCacheIndex(nullptr, 0, ShortString("HTTP"));
  EXPECT_FALSE(search.found());
}

// A file of `size` zero bytes with `text` at `offset`, never held in memory.
class SparseFile : public ReadableFile {
 public:
  SparseFile(uint64_t size, uint64_t offset, std::string text)
      : size_(size), offset_(offset), text_(std::move(text)) {}
  int64_t ReadAt(uint64_t offset, void* buf, size_t n) override {
    if (offset >= size_) return 0;
    // The minimum is taken in 64 bits before the cast, so a large remainder is not cut off where
    // size_t is narrower.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    auto* out = static_cast<char*>(buf);
    std::memset(out, 0, count);
    for (size_t i = 0; i < text_.size(); ++i) {
      const uint64_t at = offset_ + i;
      // Copies just those bytes of the text that fall inside this read, so a text that crosses two
      // reads is delivered in two parts.
      if (at >= offset && at < offset + count) out[at - offset] = text_[i];
    }
    return static_cast<int64_t>(count);
  }

 private:
  uint64_t size_, offset_;
  std::string text_;
};

TEST(CacheIndexSearchTest, PositionsBeyondThirtyTwoBitsAreNotWrapped) {
  constexpr uint64_t k2GiB = uint64_t{1} << 31;
  constexpr uint64_t k4GiB = uint64_t{1} << 32;
  // The first offset does not fit in a signed 32-bit number and the second not in an unsigned one:
  // cut to 32 bits, 4 GiB + 10 would become 10.
  for (uint64_t offset : {k2GiB + 7, k4GiB + 10}) {
    SparseFile file(offset + 1000, offset, std::string("HTTP://A\0", 9));
    CacheIndexSearch search;
    // Starts a few blocks before, so that the reads cross the boundary.
    const int64_t position =
        search.FindInCacheIndex(&file, static_cast<int64_t>(offset - 3 * kBlock - 17),
                                ShortString("HTTP://A"), MatchEnd::kEndOfText);
    ASSERT_TRUE(search.found());
    EXPECT_EQ(position, static_cast<int64_t>(offset + 1));
  }
}

// The search exactly as the behaviour writes it: block by block, every
// start position folded, each candidate built, folded and compared.
std::optional<int64_t> LiteralSearch(std::string_view file, int64_t start,
                                     const ShortString& pattern, MatchEnd match_end) {
  const size_t len = pattern.size();
  if (len == 0 || start < 0) return std::nullopt;
  size_t offset = static_cast<size_t>(start);
  for (;;) {
    // substr throws for an offset beyond the end, so that case gives an empty block, which ends
    // the search below.
    const std::string_view block =
        offset < file.size() ? file.substr(offset, kBlock) : std::string_view();
    const size_t n = block.size();
    // The sizes are unsigned, so without the test n >= len the difference n - len would wrap to a
    // huge number for a short block.
    for (size_t i = 1; n >= len && i <= n - len; ++i) {
      if (FoldChar(static_cast<unsigned char>(block[i - 1])) != pattern.at(0)) continue;
      if (FoldText(ShortString(block.substr(i - 1, len))) != pattern) continue;
      // This index stays inside the block because i is at most n - len, which makes i - 1 + len at
      // most n - 1.
      if (match_end == MatchEnd::kEndOfText && block[i - 1 + len] != '\0') continue;
      return static_cast<int64_t>(offset + i);
    }
    // A block that is not full is the last one. A file of exactly one block therefore gets a
    // second round over its last len bytes, which tries no position and then stops here.
    if (n < kBlock) return std::nullopt;
    // Steps back by len so that the starts not tried at the end of this block open the next one. A
    // step of n would miss matches across the border.
    offset += n - len;
  }
}

TEST(CacheIndexSearchTest, AgreesWithTheLiteralSearchOnRandomFiles) {
  // Sparse pattern letters, with their case and accent variants and the
  // look-alikes that must not fold, among bytes that fold to nothing in use.
  const std::string letters(
      "HhTtPp:/Aa\xC4\xE4\xE0\xC0\xE3"
      "Ee\xC9\xE9\xC8"
      "7\0",
      22);
  // The fixed seed gives the same files in each run, so a failing round number can be repeated.
  std::mt19937 random(20240611);
  // One instance of each for every search, as in the program.
  CacheIndexSearch fastest(SearchKernel::kFastest), portable(SearchKernel::kPortable);
  for (int round = 0; round < 400; ++round) {
    // Every fourth round uses a file below 64 bytes, possibly empty; the others reach up to a
    // little over three blocks, so that borders are crossed.
    const size_t size = round % 4 == 0 ? random() % 64 : random() % (3 * kBlock + 100);
    // Every third round makes about half of the bytes letters, which gives many near matches; the
    // others have about 3 in 100.
    const unsigned letter_per_mille = round % 3 == 0 ? 500 : 30;
    std::string content(size, '\0');
    for (char& c : content) {
      c = random() % 1000 < letter_per_mille ? letters[random() % letters.size()]
                                             : static_cast<char>(0x80 + random() % 0x10);
    }
    // A pattern taken from the file, so that it is found somewhere.
    const size_t lengths[] = {1 + random() % 6, 17 + random() % 24, 250 + random() % 6};
    const size_t len = lengths[round % 5 == 4 ? 1 + round % 2 : 0];
    // Used when the file is not longer than the chosen length. The test below also keeps the
    // modulus from being zero.
    std::string text = "7Aa\xE9";
    if (size > len) text = content.substr(random() % (size - len), len);
    // The search folds the file's bytes but not the pattern, so the pattern has to be folded
    // beforehand.
    const ShortString pattern = FoldText(ShortString(text));
    // The start lies in the first half of the file, so the place the pattern came from may also
    // lie before it; the reference then decides what is right.
    const int64_t start = size == 0 ? 0 : static_cast<int64_t>(random() % (size / 2 + 1));
    for (MatchEnd match_end : {MatchEnd::kAnyByte, MatchEnd::kEndOfText}) {
      const std::optional<int64_t> expected = LiteralSearch(content, start, pattern, match_end);
      for (CacheIndexSearch* search : {&fastest, &portable}) {
        StringFile file(content);
        const int64_t position = search->FindInCacheIndex(&file, start, pattern, match_end);
        ASSERT_EQ(search->found(), expected.has_value()) << "round " << round;
        if (expected) {
          ASSERT_EQ(position, *expected) << "round " << round;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zevro
