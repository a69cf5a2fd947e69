#include "scanner/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/reference_scan.h"
#include "tests/support/string_file.h"

namespace zevro {
namespace {

struct Line {
  uint64_t position;
  std::string local_name;
  bool operator==(const Line&) const = default;
};
struct Entry {
  std::string local_name, content_type, url;
  bool operator==(const Entry&) const = default;
};

// Records what the scan hands on; every cached file exists unless listed
// as missing.
class Recorder final : public ScanListener {
 public:
  std::set<std::string> missing;
  std::vector<Line> lines;
  std::vector<Entry> entries;
  int checks = 0;

  void OnIndexLine(uint64_t position, std::string_view local_name) override {
    lines.push_back({position, std::string(local_name)});
  }
  bool CachedFileExists(std::string_view local_name) override {
    ++checks;
    return missing.count(std::string(local_name)) == 0;
  }
  void OnReportEntry(const ReportEntry& e) override {
    entries.push_back({std::string(e.LocalName), std::string(e.ContentType), std::string(e.Url)});
  }
};

Recorder Scan(const std::string& data, const std::set<std::string>& missing = {}) {
  StringFile file(data);
  Recorder recorder;
  recorder.missing = missing;
  EXPECT_TRUE(ScanCacheIndex(file, 0, ScanState::kLocalName, recorder));
  return recorder;
}

// The scan and the position-by-position reference give the same lines and
// entries, and end alike.
void ExpectAsTheReference(const Recorder& scan, const ReferenceScanResult& reference) {
  ASSERT_EQ(scan.lines.size(), reference.lines.size());
  for (size_t i = 0; i < scan.lines.size(); ++i) {
    ASSERT_EQ(scan.lines[i], (Line{reference.lines[i].position, reference.lines[i].local_name}))
        << i;
  }
  ASSERT_EQ(scan.entries.size(), reference.entries.size());
  for (size_t i = 0; i < scan.entries.size(); ++i) {
    const ReferenceEntry& e = reference.entries[i];
    ASSERT_EQ(scan.entries[i], (Entry{e.local_name, e.content_type, e.url})) << i;
  }
}

// Both ways of searching, where the processor has the second.
const Sift kSifts[] = {Sift::kPlain, BestSift()};

std::string Z(std::string_view text) { return std::string(text) + '\0'; }
std::string Length(unsigned char n) { return std::string{static_cast<char>(n), 0, 0, 0}; }
// Filler that holds none of the patterns.
std::string Fill(size_t n) { return std::string(n, '\x01'); }
const std::string kTail = Fill(BlockOverlap);

TEST(ScanTest, RecordGivesIndexLineAndEntry) {
  std::string data = Fill(5) + Z("M0ABC.HTM") + Fill(3) + Length(10) + Z("text/html") +
                     Z("http://example.org/") + kTail;
  Recorder r = Scan(data);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0], (Line{5 + 10 + 3 + 4 + 10 + 1, "M0ABC.HTM"}));
  ASSERT_EQ(r.entries.size(), 1u);
  EXPECT_EQ(r.entries[0], (Entry{"M0ABC.HTM", "text/html", "http://example.org/"}));
}

TEST(ScanTest, ShortFilesAreExaminedToo) {
  const std::string record = Z("M0A") + Z("http://x/");
  struct Case {
    std::string data;
    size_t lines;
  } cases[] = {
      {"", 0},
      {record, 1},
      {record + Fill(200 - record.size()), 1},
      {Fill(200 - record.size()) + record, 1},
  };
  for (const Case& c : cases) {
    Recorder r = Scan(c.data);
    ASSERT_EQ(r.lines.size(), c.lines) << c.data.size();
    if (c.lines == 1) {
      EXPECT_EQ(r.lines[0].position, c.data.find("htt") + 1);
    }
  }
}

TEST(ScanTest, ContentTypeRules) {
  struct Case {
    std::string between;  // bytes between the local name and the URL
    std::string before;   // bytes before the local name
    std::string type;
  } cases[] = {
      {Length(10) + Z("text/html"), "", "text/html"},
      {Length(11) + Z("text/plain"), "", "text/plain"},
      {Length(16) + Z("image/gif"), "", "image/gif"},
      {Length(25) + Z("application/x"), "", "application/x"},
      {Length(12) + Z("text/html"), "", ""},
      {Length(10) + Z(""), "", ""},  // an empty text is no content type
      {Length(10) + Z("image/gif") + Length(10) + Z("text/html"), "", "image/gif"},
      {"", Length(10) + Z("text/html"), ""},  // met while looking for a local name
  };
  for (const Case& c : cases) {
    Recorder r = Scan(c.before + Z("M0A") + c.between + Z("http://x/") + kTail);
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].content_type, c.type) << c.type;
  }
}

TEST(ScanTest, UrlBeforeAnyLocalNameIsNotFound) {
  Recorder r = Scan(Z("http://early/") + Z("M0A") + Z("http://late/") + kTail);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.entries[0].url, "http://late/");
}

TEST(ScanTest, PreviousUrlHoldsEvenWhenNotReported) {
  std::string same = Z("M0A") + Z("http://same/") + Z("M0B") + Z("http://same/");
  Recorder both = Scan(same + kTail);
  EXPECT_EQ(both.lines.size(), 2u);
  ASSERT_EQ(both.entries.size(), 1u);
  EXPECT_EQ(both.entries[0].local_name, "M0A");

  Recorder first_missing = Scan(same + kTail, {"M0A"});
  EXPECT_EQ(first_missing.lines.size(), 2u);
  EXPECT_TRUE(first_missing.entries.empty());
  EXPECT_EQ(first_missing.checks, 2);  // every URL is checked

  Recorder apart =
      Scan(same + Z("M0C") + Z("http://other/") + Z("M0D") + Z("http://same/") + kTail);
  EXPECT_EQ(apart.entries.size(), 3u);  // A, C and D
}

TEST(ScanTest, LastCharacterFilter) {
  struct Case {
    unsigned char last;
    bool reported;
  } cases[] = {{0x99, false}, {0xE6, false}, {0xC0, false}, {0x03, false},
               {0x98, true},  {0xE7, true},  {'/', true}};
  for (const Case& c : cases) {
    std::string url = "http://x/" + std::string(1, static_cast<char>(c.last));
    Recorder r = Scan(Z("M0A") + Z(url) + kTail);
    EXPECT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.entries.size(), c.reported ? 1u : 0u) << int{c.last};
  }
}

TEST(ScanTest, M0InsideUrlStartsNewLocalName) {
  Recorder r = Scan(Z("M0A") + Z("http://x/M0ZZ") + Z("http://y/") + kTail);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[1].local_name, "M0ZZ");
}

TEST(ScanTest, LongTextsAreCutTo255AndFilterSeesTheCut) {
  std::string url = "http://" + std::string(290, 'a') + "\x99";  // 298 characters
  Recorder r = Scan(Z("M0" + std::string(298, 'n')) + Z(url) + kTail);
  ASSERT_EQ(r.entries.size(), 1u);  // the cut URL ends in 'a'
  EXPECT_EQ(r.entries[0].url, url.substr(0, 255));
  EXPECT_EQ(r.entries[0].local_name.size(), 255u);
  EXPECT_EQ(r.lines[0].position, 301u + 1u);  // after the name and its zero
}

// The last block is examined to its last byte; a test that would need a
// byte beyond the end of the file fails.
TEST(ScanTest, LastBytesOfTheFileAreExamined) {
  const std::string head = Fill(300) + Z("M0A");
  struct Case {
    std::string tail;  // the last bytes of the file
    std::string url;   // the URL found, or empty for none
    std::string type;
  } cases[] = {
      {Z("http://x/"), "http://x/", ""},
      {"http://x/", "http://x/", ""},  // no zero: the text ends with the file
      {"htt", "htt", ""},
      {"ht", "", ""},
      {"h", "", ""},
      {Length(10) + Z("text/html") + "http", "http", "text/html"},
      {Length(10) + Z("t") + "http", "http", "t"},
  };
  for (size_t size : {size_t{0}, BlockSize - 100, BlockSize, 2 * BlockSize + 7}) {
    for (const Case& c : cases) {
      std::string data = head + Fill(size) + c.tail;
      SCOPED_TRACE(std::to_string(data.size()) + " " + c.tail);
      Recorder r = Scan(data);
      ASSERT_EQ(r.lines.size(), c.url.empty() ? 0u : 1u);
      if (c.url.empty()) continue;
      EXPECT_EQ(r.lines[0].position, data.rfind(c.url) + 1);
      ASSERT_EQ(r.entries.size(), 1u);
      EXPECT_EQ(r.entries[0], (Entry{"M0A", c.type, c.url}));
    }
  }
  // A local name as the last two bytes, and an "M" as the last one.
  EXPECT_TRUE(Scan(Fill(500) + "M0").lines.empty());
  EXPECT_EQ(Scan(Z("M0A") + Z("http://x/") + "M").lines.size(), 1u);
}

// The last block lies in the buffer over bytes of the block before it; those
// are never taken for bytes of the file.
TEST(ScanTest, NothingBeyondTheBytesReadIsSeen) {
  const size_t n = 250;  // bytes of the last read, which starts at BlockSize - 200
  for (std::string tail : {"ht", "h"}) {
    std::string data = Fill(BlockSize - BlockOverlap + n);
    // The bytes that follow the tail in the buffer, left there by the first
    // read, would complete "htt".
    data.replace(n, 2, "tt");
    data.replace(data.size() - tail.size() - 4, 4, Z("M0A"));
    data.replace(data.size() - tail.size(), tail.size(), tail);
    SCOPED_TRACE(tail);
    EXPECT_TRUE(Scan(data).lines.empty());
  }
}

// A file that ends with a full block: the next read gives the 200 bytes
// again, and they are examined once.
TEST(ScanTest, FinalReadOfTheOverlapAlone) {
  std::string data = Fill(BlockSize - 50) + Z("M0A") + Z("http://x/");
  data += Fill(BlockSize - data.size());
  Recorder r = Scan(data);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0].position, BlockSize - 50 + 4 + 1);
}

TEST(ScanTest, BlockBorder) {
  const size_t d = BlockSize - BlockOverlap;
  for (size_t offset : {d - 1, d}) {
    std::string data = Fill(offset - 4) + Z("M0A") + Z("http://border/") + Fill(BlockSize);
    Recorder r = Scan(data);
    ASSERT_EQ(r.lines.size(), 1u) << offset;
    EXPECT_EQ(r.lines[0].position, offset + 1);
  }
}

TEST(ScanTest, TextWithoutZeroEndsAtBytesRead) {
  std::string data = Z("M0A") + "http://" + std::string(100000, 'u');
  Recorder r = Scan(data);
  ASSERT_EQ(r.entries.size(), 1u);
  EXPECT_EQ(r.entries[0].url.size(), 255u);
}

TEST(ScanTest, ReadFailureEndsScanAndIsReported) {
  class Failing final : public ReadableFile {
   public:
    int64_t ReadAt(uint64_t, void*, size_t) override { return -1; }
  } file;
  Recorder r;
  EXPECT_FALSE(ScanCacheIndex(file, 0, ScanState::kLocalName, r));
  EXPECT_TRUE(r.lines.empty());
}

// The fast scan agrees with the position-by-position reference on odd and
// hostile inputs, across several blocks.
// clang-format off
TEST(ScanTest, AgreesWithReferenceOnCraftedAndRandomInputs) {
  std::mt19937 rng(7);
  std::vector<std::string> inputs = {
      std::string(120000, 'M'), std::string(50000, '0'),
      [] { std::string s; while (s.size() < 100000) s += "M0"; return s; }(),
      [] { std::string s; while (s.size() < 100000) s += "htt"; return s; }(),
      [] { std::string s; while (s.size() < 100000) s += Z("M0x") + Length(10) + "htt"; return s; }(),
      // clang-format on
  };
  const char alphabet[] = {'M', '0', 'h', 't', 0, 10, 11, 16, 25, 3, '\x99', 'a'};
  for (int k = 0; k < 12; ++k) {
    std::string s(static_cast<size_t>(rng() % 150000), '\0');
    for (char& c : s) {
      c = (rng() % 4 == 0) ? static_cast<char>(rng()) : alphabet[rng() % sizeof alphabet];
    }
    inputs.push_back(s);
  }
  for (const std::string& data : inputs) {
    std::set<std::string> missing = {"M0", "M0x"};
    ReferenceScanResult reference =
        ReferenceScan(data, [&](const std::string& name) { return missing.count(name) == 0; });
    for (Sift sift : kSifts) {
      StringFile file(data);
      Recorder fast;
      fast.missing = missing;
      EXPECT_TRUE(ScanCacheIndex(file, 0, ScanState::kLocalName, fast, {kPieceSize, sift}));
      ExpectAsTheReference(fast, reference);
    }
  }
}

// Bytes dense with the patterns, and with runs of up to 400 bytes without a
// zero, so that texts are cut at 255 characters and at the ends of blocks.
std::string DenseBytes(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  const char alphabet[] = {'M', '0', 'h', 't', 0, 0, 10, 11, 16, 25, 3, '\x99', 'a'};
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    if (rng() % 500 == 0) {
      for (size_t run = i + rng() % 400; i < size && i < run; ++i) s[i] = "Mhta0"[rng() % 4];
      if (i == size) break;
    }
    s[i] = alphabet[rng() % sizeof alphabet];
  }
  return s;
}

// The written blocks are found in the large reads by arithmetic: whatever
// the size of the file and of the pieces it is read in, the lines and the
// entries are the position-by-position reference's, texts cut at the end of
// their block and never at the end of a piece.
TEST(ScanTest, AnySizeReadInAnyPiecesAgreesWithTheReference) {
  const size_t step = BlockSize - BlockOverlap;
  std::vector<size_t> sizes = {0, 1, 200, 201, BlockSize - 1, BlockSize, BlockSize + 1};
  for (size_t around :
       {step + BlockOverlap, 2 * step + BlockOverlap, 3 * step + BlockOverlap,
        24 * step + BlockOverlap, 25 * step + BlockOverlap, 49 * step + BlockOverlap, kPieceSize}) {
    sizes.insert(sizes.end(), {around - 1, around, around + 1});
  }
  // The normal piece, odd ones, one smaller than a block.
  const size_t pieces[] = {kPieceSize, 65537, 100003, 4099};
  const std::string all = DenseBytes(*std::max_element(sizes.begin(), sizes.end()), 11);
  for (size_t size : sizes) {
    const std::string data = all.substr(0, size);
    const std::set<std::string> missing = {"M0", "M0h"};
    const ReferenceScanResult reference =
        ReferenceScan(data, [&](const std::string& name) { return missing.count(name) == 0; });
    for (size_t piece : pieces) {
      for (Sift sift : kSifts) {
        SCOPED_TRACE(testing::Message() << size << " bytes in pieces of " << piece << ", sift "
                                        << static_cast<int>(sift));
        StringFile file(data);
        Recorder scan;
        scan.missing = missing;
        EXPECT_TRUE(ScanCacheIndex(file, 0, ScanState::kLocalName, scan, {piece, sift}));
        ExpectAsTheReference(scan, reference);
      }
    }
  }
}

// A read that fails (the bytes from some offset on cannot be read) ends the
// scan at the same block as the written reads of one block each: the same
// lines and entries before it, and the failure told.
TEST(ScanTest, FailedReadsEndTheScanAtTheSameBlockAsTheWrittenReads) {
  const size_t step = BlockSize - BlockOverlap;
  struct Case {
    size_t size;
    size_t piece;
  } cases[] = {{12 * step + 5000, 100003}, {12 * step + 5000, 4099}, {52 * step, kPieceSize}};
  for (const Case& c : cases) {
    const std::string data = DenseBytes(c.size, 3);
    const auto exists = [](const std::string&) { return true; };
    // In every block (in the large file, the blocks around the ends of the
    // pieces): in the bytes it shares with the block before, and past them.
    for (size_t base = 0; base < c.size; base += step) {
      const size_t piece_end = (base + BlockSize) / c.piece * c.piece;
      if (c.piece == kPieceSize && (base + BlockSize < piece_end || base > piece_end + step)) {
        continue;
      }
      for (size_t at : {base, base + BlockOverlap + base % 7919}) {
        if (at >= c.size) continue;
        SCOPED_TRACE(testing::Message()
                     << c.size << " bytes in pieces of " << c.piece << ", unreadable from " << at);
        const ReferenceScanResult reference = ReferenceScan(data, exists, at);
        ASSERT_FALSE(reference.read_ok);
        StringFile file(data);
        file.set_unreadable_from(at);
        Recorder scan;
        EXPECT_FALSE(ScanCacheIndex(file, 0, ScanState::kLocalName, scan, {c.piece}));
        ExpectAsTheReference(scan, reference);
      }
    }
  }
}

// The cache index is read in large pieces, not a read per block.
TEST(ScanTest, ReadsLargePieces) {
  const std::string data = DenseBytes(5 * kPieceSize + 12345, 5);
  StringFile file(data);
  Recorder scan;
  EXPECT_TRUE(ScanCacheIndex(file, 0, ScanState::kLocalName, scan));
  // Pieces of 64 KiB, 256 KiB and then 1 MiB, the last one found short.
  EXPECT_EQ(file.reads(), 7);
}

}  // namespace
}  // namespace zevro
