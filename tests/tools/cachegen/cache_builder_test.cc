#include "tools/cachegen/cache_builder.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace zevro::cachegen {
namespace {

using namespace std::string_literals;

// Offsets where the scanner would see a local name, a URL or a content type.
std::vector<size_t> PatternsIn(const std::string& bytes) {
  std::vector<size_t> found;
  // Past the end reads as a non-zero byte that starts nothing.
  auto at = [&](size_t i) -> unsigned char {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 1;
  };
  for (size_t p = 0; p < bytes.size(); ++p) {
    const unsigned char b = at(p);
    const bool length = b == 10 || b == 11 || b == 16 || b == 25;
    if ((b == 'M' && at(p + 1) == '0') || (b == 'h' && at(p + 1) == 't' && at(p + 2) == 't') ||
        (length && at(p + 1) == 0 && at(p + 2) == 0 && at(p + 3) == 0 && at(p + 4) != 0)) {
      found.push_back(p);
    }
  }
  return found;
}

struct LayoutCase {
  Record record;
  std::string expected;
};

TEST(CacheIndexWriterTest, RecordLayout) {
  const LayoutCase cases[] = {
      {{"M0AB.HTM", "text/html", {}, "http://x/"}, "M0AB.HTM\0\x0A\0\0\0text/html\0http://x/\0"s},
      // An explicit length is written as given, even one the scan refuses.
      {{"M0AB.HTM", "text/html", 12, "http://x/"}, "M0AB.HTM\0\x0C\0\0\0text/html\0http://x/\0"s},
      {{"M0C", "application/octet-stream", {}, "https://y"},
       "M0C\0\x19\0\0\0application/octet-stream\0https://y\0"s},
      {{"M0D", "t", 0x04030201, "h"}, "M0D\0\x01\x02\x03\x04t\0h\0"s},
      {{"M0E.GIF", "", {}, "http://z/e.gif"}, "M0E.GIF\0http://z/e.gif\0"s},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.record.url);
    CacheIndexWriter writer(1);
    writer.AddRaw("ab");
    const RecordOffsets offsets = writer.AddRecord(c.record);
    EXPECT_EQ(writer.bytes(), "ab" + c.expected);
    EXPECT_EQ(offsets.local_name, 2u);
    EXPECT_EQ(offsets.url, 2 + UrlOffsetInRecord(c.record));
    EXPECT_EQ(writer.bytes().substr(offsets.url, c.record.url.size()), c.record.url);
    EXPECT_EQ(writer.offset(), 2 + RecordSize(c.record));
  }
}

TEST(CacheIndexWriterTest, GapsLieBetweenTheFieldsAndFormNoPattern) {
  const Record record{"M0AB.HTM", "text/html", {}, "http://x/"};
  for (uint64_t gap : {1u, 7u, 64u}) {
    CacheIndexWriter writer(gap);
    const RecordOffsets offsets = writer.AddRecord(record, gap);
    const std::string& bytes = writer.bytes();
    EXPECT_EQ(offsets.content_type, record.local_name.size() + 1 + gap);
    EXPECT_EQ(bytes.substr(offsets.content_type, 4), "\x0A\0\0\0"s);
    EXPECT_EQ(offsets.url, UrlOffsetInRecord(record, gap));
    EXPECT_EQ(bytes.size(), RecordSize(record, gap));
    EXPECT_EQ(PatternsIn(bytes), (std::vector<size_t>{0, offsets.content_type, offsets.url}));
  }
}

TEST(CacheIndexWriterTest, UrlAtExactOffset) {
  const Record record{"M0AB.HTM", "text/html", {}, "http://x/"};
  const uint64_t lead = UrlOffsetInRecord(record);
  // The first offset that has room for the record, both sides of the first
  // block border of the scan (43100 - 200), and far beyond it.
  for (uint64_t target : {lead, uint64_t{42899}, uint64_t{42900}, uint64_t{100000}}) {
    SCOPED_TRACE(target);
    CacheIndexWriter writer(target);
    ASSERT_TRUE(writer.AddRecordWithUrlAt(record, target));
    EXPECT_EQ(writer.bytes().substr(target - lead, lead + 4),
              "M0AB.HTM\0\x0A\0\0\0text/html\0http"s);
    EXPECT_EQ(PatternsIn(writer.bytes()),
              (std::vector<size_t>{target - lead, target - lead + 9, target}));
  }

  CacheIndexWriter writer(1);
  EXPECT_FALSE(writer.AddRecordWithUrlAt(record, lead - 1));
  EXPECT_TRUE(writer.PadTo(100));
  EXPECT_EQ(writer.offset(), 100u);
  EXPECT_FALSE(writer.PadTo(99));
  EXPECT_FALSE(writer.AddRecordWithUrlAt(record, 100 + lead - 1));
  EXPECT_EQ(writer.offset(), 100u);
  EXPECT_TRUE(writer.PadTo(100));
  EXPECT_EQ(writer.offset(), 100u);
}

// Filler completes no pattern begun by the bytes before it, and starts none
// that the bytes after it could complete.
TEST(CacheIndexWriterTest, FillerFormsNoPatternWithItsNeighbours) {
  const std::string before[] = {""s,       "M"s,        "h"s,          "ht"s,      "\x0A"s,
                                "\x0B\0"s, "\x10\0\0"s, "\x19\0\0\0"s, "\x0A\0\0"s};
  const std::string after[] = {"0"s, "tt"s, "\0\0\0M0"s};
  // Short runs, many of them and each from its own seed, so that every byte
  // value turns up first and last next to every neighbour.
  uint64_t seed = 0;
  for (int round = 0; round < 16; ++round) {
    for (const std::string& head : before) {
      for (const std::string& tail : after) {
        for (uint64_t count = 1; count <= 64; ++count) {
          CacheIndexWriter writer(++seed);
          writer.AddRaw(head);
          writer.AddFiller(count);
          writer.AddRaw(tail);
          ASSERT_EQ(writer.bytes().size(), head.size() + count + tail.size());
          // The only pattern allowed is the "M0" that ends the follower.
          std::vector<size_t> expected;
          if (tail.size() > 2) expected.push_back(writer.bytes().size() - 2);
          ASSERT_EQ(PatternsIn(writer.bytes()), expected)
              << "seed " << seed << " before " << head.size() << " after " << tail.size()
              << " count " << count;
        }
      }
    }
  }
}

TEST(CacheIndexWriterTest, FileWriterWritesWhatMemoryWriterHolds) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.path() + "/fat.db";
  auto file = CacheIndexWriter::CreateFile(path, 9);
  ASSERT_NE(file, nullptr);
  CacheIndexWriter memory(9);
  // More than one flush of the file writer, with records across its borders.
  for (CacheIndexWriter* writer : {file.get(), &memory}) {
    for (int i = 0; i < 40; ++i) {
      writer->AddFiller(90000);
      writer->AddRecord({"M0A" + std::to_string(i), "image/gif", {}, "http://e/"}, 3);
    }
    writer->AddRaw("end");
  }
  EXPECT_EQ(file->offset(), memory.offset());
  ASSERT_TRUE(file->Finish());
  const std::string written = ReadFile(path);
  EXPECT_TRUE(written == memory.bytes());
  EXPECT_EQ(written.size(), memory.offset());

  EXPECT_EQ(CacheIndexWriter::CreateFile(dir.path() + "/no/such/dir/fat.db", 1), nullptr);
}

TEST(MakeLocalNameTest, BrowserShapedAndDistinct) {
  const std::regex shape("M0[0-9A-Z]{6}\\.HTM");
  std::set<std::string> names;
  for (uint64_t n = 0; n < 20000; ++n) {
    const std::string name = MakeLocalName(n, "HTM");
    ASSERT_TRUE(std::regex_match(name, shape)) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 20000u);
}

}  // namespace
}  // namespace zevro::cachegen
