#include "frontend/logic/removal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/run.h"
#include "scanner/scan.h"
#include "shared/index_file.h"
#include "tests/support/fault_env.h"
#include "tests/support/program_dir.h"
#include "tests/support/reference_scan.h"
#include "tests/support/string_file.h"
#include "tests/support/temp_dir.h"
#include "tools/cachegen/cache_builder.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

TEST(CheckClipboardTextTest, AcceptsFoldedHttpUrlsAndRefusesTheRest) {
  struct Case {
    std::string text;
    std::optional<std::string> url_to_remove;
  };
  const Case cases[] = {
      {"http://www.a.nl/", "HTTP://WWW.A.NL/"},
      {"HtTp://Caf\xE9.nl/\xC0", "HTTP://CAFE.NL/\xC0"},
      {"http://a.nl/ \r\n", "HTTP://A.NL/ \r\n"},  // nothing trimmed
      {std::string("http://a.nl/\0tail", 17), "HTTP://A.NL/"},
      {"HTTP://" + std::string(153, 'x'), "HTTP://" + std::string(153, 'X')},  // 160
      {"HTTP://" + std::string(154, 'x'), std::nullopt},                       // 161
      {"", std::nullopt},
      {" http://a.nl/", std::nullopt},
      {"https://a.nl/", std::nullopt},
      {"http:/", std::nullopt},
      {"ftp://a.nl/", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<ShortString> got = CheckClipboardText(c.text);
    ASSERT_EQ(got.has_value(), c.url_to_remove.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->str(), *c.url_to_remove);
    }
  }
}

// A program directory with its index file and a cache directory beside it,
// below a fresh temporary directory, and a directory outside both.
class RemovalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    root_ = temp_.path();
    cache_ = root_ + "/cache";
    outside_ = root_ + "/outside";
    index_ = root_ + "/zevro.dat";
    fs::create_directory(cache_);
    fs::create_directory(outside_);
  }
  static void Write(const std::string& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    ASSERT_TRUE(out.good()) << path;
  }

  // The cache index and the index file, the cache index written the given
  // seconds after the index file (negative: before, as after a scan). The
  // cache index gets a tail of zero bytes, as the scan leaves the last
  // BlockOverlap bytes of a file unexamined.
  void WriteCache(std::string_view fat_db, std::string_view index, int cache_index_later_by = -5) {
    Write(cache_ + "/fat.db", std::string(fat_db) + std::string(BlockOverlap, '\0'));
    Write(index_, index);
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(index_, now);
    fs::last_write_time(cache_ + "/fat.db", now + std::chrono::seconds(cache_index_later_by));
  }

  void AddCachedFile(const std::string& name) { Write(cache_ + "/" + name, "cached"); }
  bool Cached(const std::string& name) const {
    return fs::symlink_status(cache_ + "/" + name).type() != fs::file_type::not_found;
  }

  RemovalResult Remove(std::string_view clipboard_text) {
    const std::optional<ShortString> url = CheckClipboardText(clipboard_text);
    EXPECT_TRUE(url.has_value()) << clipboard_text;
    return RemoveCachedFile(PosixEnv(), cache_, url.value_or(ShortString()), index_, search_);
  }

  TempDir temp_{"zevsearch."};
  std::string root_, cache_, outside_, index_;
  CacheIndexSearch search_;
};

// The line the scanner writes for a URL at the 0-based `offset`.
std::string LineFor(std::string_view fat_db, std::string_view url, std::string_view name) {
  const size_t offset = fat_db.find(url);
  EXPECT_NE(offset, std::string_view::npos) << url;
  return FormatIndexLine(offset + 1, name);
}

using namespace std::string_literals;

TEST_F(RemovalTest, LowerCaseUrlRemovesItsFileOnceAndOnlyTheFirstLineActs) {
  const std::string fat_db =
      "\x01\x02M0AAA.HTM\0http://www.a.nl/\0\x03M0BBB.HTM\0\x0A\0\0\0text/html\0"
      "http://WWW.B.NL/Index.html\0\x04\x05"s;
  const std::string index = LineFor(fat_db, "http://www.a.nl/", "M0AAA.HTM") +
                            LineFor(fat_db, "http://WWW.B.NL", "M0BBB.HTM") +
                            LineFor(fat_db, "http://WWW.B.NL", "M0CCC.HTM");
  WriteCache(fat_db, index);
  for (const char* name : {"M0AAA.HTM", "M0BBB.HTM", "M0CCC.HTM"}) AddCachedFile(name);

  EXPECT_EQ(Remove("http://www.b.nl/index.html"), RemovalResult::kDeleted);
  EXPECT_FALSE(Cached("M0BBB.HTM"));
  EXPECT_TRUE(Cached("M0AAA.HTM"));
  EXPECT_TRUE(Cached("M0CCC.HTM"));

  // The index file still holds the line; its file is gone.
  EXPECT_EQ(Remove("http://www.b.nl/index.html"), RemovalResult::kAlreadyGone);
  EXPECT_TRUE(Cached("M0AAA.HTM"));
  EXPECT_TRUE(Cached("M0CCC.HTM"));
}

// A cache that may be read but not changed is searched all the same; a
// cached file that is there but may not be deleted is told apart from one
// that is gone. (A directory under the name stands for it here: root may
// delete any file, but no one may unlink a directory.)
TEST_F(RemovalTest, ReadOnlyCacheIndexIsSearchedAndARefusedDeletionIsToldApart) {
  const std::string fat_db = "\x01M0A.HTM\0http://a.nl/\0\x02M0DIR.HTM\0http://b.nl/\0\x03"s;
  WriteCache(fat_db, LineFor(fat_db, "http://a.nl", "M0A.HTM") +
                         LineFor(fat_db, "http://b.nl", "M0DIR.HTM"));
  fs::permissions(cache_ + "/fat.db", fs::perms(0444));
  AddCachedFile("M0A.HTM");
  fs::create_directory(cache_ + "/M0DIR.HTM");

  EXPECT_EQ(Remove("http://a.nl/"), RemovalResult::kDeleted);
  EXPECT_EQ(Remove("http://a.nl/"), RemovalResult::kAlreadyGone);
  ShortString name;
  const std::optional<ShortString> url = CheckClipboardText("http://b.nl/");
  ASSERT_TRUE(url);
  EXPECT_EQ(RemoveCachedFile(PosixEnv(), cache_, *url, index_, search_, &name),
            RemovalResult::kDeleteRefused);
  EXPECT_EQ(name.str(), "M0DIR.HTM");
  EXPECT_TRUE(Cached("M0DIR.HTM"));
}

TEST_F(RemovalTest, PrefixOfALongerStoredUrlRemovesOnlyTheWholeOne) {
  const std::string fat_db =
      "\x01M0LONG.HTM\0http://a.nl/page\0\x02M0SHORT.HTM\0http://a.nl/\0\x03"s;
  WriteCache(fat_db, LineFor(fat_db, "http://a.nl/page", "M0LONG.HTM") +
                         LineFor(fat_db, "http://a.nl/\0"s, "M0SHORT.HTM"));
  AddCachedFile("M0LONG.HTM");
  AddCachedFile("M0SHORT.HTM");

  EXPECT_EQ(Remove("http://a.nl/"), RemovalResult::kDeleted);
  EXPECT_TRUE(Cached("M0LONG.HTM"));
  EXPECT_FALSE(Cached("M0SHORT.HTM"));
}

TEST_F(RemovalTest, NothingIsDeletedWhenThePlaceFoundIsNotTheScannedOne) {
  struct Case {
    const char* name;
    std::string fat_db;
    std::string index;
    std::string url;
    RemovalResult result;
  };
  const std::string first_byte = "http://a.nl/\0M0A.HTM\0"s;
  const std::string prefix_only = "\x01M0A.HTM\0http://a.nl/page\0\x02"s;
  const std::string earlier = "\x01title http://a.nl/\0M0A.HTM\0http://a.nl/\0\x02"s;
  const Case cases[] = {
      // The search starts at the second byte.
      {"URL at the first byte", first_byte, "1 M0A.HTM\r\n", "http://a.nl/",
       RemovalResult::kUrlNotFound},
      {"only a longer URL stored", prefix_only, LineFor(prefix_only, "http", "M0A.HTM"),
       "http://a.nl/", RemovalResult::kUrlNotFound},
      {"earlier copy without a line", earlier,
       FormatIndexLine(earlier.rfind("http://a.nl/") + 1, "M0A.HTM"), "http://a.nl/",
       RemovalResult::kNoMatchingLine},
      {"URL not stored", earlier, LineFor(earlier, "http", "M0A.HTM"), "http://b.nl/",
       RemovalResult::kUrlNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteCache(c.fat_db, c.index);
    AddCachedFile("M0A.HTM");
    EXPECT_EQ(Remove(c.url), c.result);
    EXPECT_TRUE(Cached("M0A.HTM"));
  }
}

TEST_F(RemovalTest, StaleIndexFileOrMissingFileDeletesNothing) {
  const std::string fat_db = "\x01M0A.HTM\0http://a.nl/\0\x02"s;
  const std::string index = LineFor(fat_db, "http", "M0A.HTM");
  AddCachedFile("M0A.HTM");

  WriteCache(fat_db, index, /*cache_index_later_by=*/1);
  EXPECT_EQ(Remove("http://a.nl/"), RemovalResult::kStaleIndexFile);
  EXPECT_TRUE(Cached("M0A.HTM"));

  fs::remove(index_);
  EXPECT_EQ(Remove("http://a.nl/"), RemovalResult::kNoIndexFile);
  fs::remove(cache_ + "/fat.db");
  EXPECT_EQ(Remove("http://a.nl/"), RemovalResult::kNoCacheIndex);
  EXPECT_TRUE(Cached("M0A.HTM"));

  // Written in the usual order, the same files remove it.
  WriteCache(fat_db, index);
  EXPECT_EQ(Remove("http://a.nl/"), RemovalResult::kDeleted);
}

TEST_F(RemovalTest, LocalNameThatIsNoPlainFileNameDeletesNothing) {
  const std::string fat_db = "\x01M0A.HTM\0http://a.nl/\0\x02"s;
  Write(outside_ + "/victim", "keep");
  fs::create_directory(cache_ + "/sub");
  Write(cache_ + "/sub/M0X", "keep");
  const std::string names[] = {
      "../outside/victim",
      "sub/M0X",
      "M0\\X",
      "C:M0X",
      "M0*",
      "M0?",
      "M0\"X",
      "M0<X",
      "M0>X",
      "M0|X",
      "M0\x01X",
      "M0\x1FX",
      "M0\tX",
      ".",
      "..",
      "",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // A file of that very name, where one can exist, must stay too.
    const bool can_exist =
        name.find('/') == std::string::npos && !name.empty() && name != "." && name != "..";
    if (can_exist) AddCachedFile(name);
    WriteCache(fat_db, LineFor(fat_db, "http", name));
    EXPECT_EQ(Remove("http://a.nl/"), RemovalResult::kBadLocalName);
    EXPECT_TRUE(!can_exist || Cached(name));
  }
  EXPECT_TRUE(fs::exists(outside_ + "/victim"));
  EXPECT_TRUE(fs::exists(cache_ + "/sub/M0X"));
}

TEST_F(RemovalTest, SymbolicLinkIsRemovedAsALink) {
  const std::string fat_db = "\x01M0LINK.HTM\0http://a.nl/\0\x02"s;
  WriteCache(fat_db, LineFor(fat_db, "http", "M0LINK.HTM"));
  Write(outside_ + "/victim", "keep");
  fs::create_symlink(outside_ + "/victim", cache_ + "/M0LINK.HTM");

  EXPECT_EQ(Remove("http://a.nl/"), RemovalResult::kDeleted);
  EXPECT_FALSE(Cached("M0LINK.HTM"));
  EXPECT_TRUE(fs::exists(outside_ + "/victim"));
}

TEST_F(RemovalTest, PathOfMoreThan160CharactersDeletesNothing) {
  // A cache directory deep enough that the name decides the path's length.
  ASSERT_LT(root_.size(), 100u);
  cache_ = root_ + "/" + std::string(100 - root_.size(), 'c');
  fs::create_directory(cache_);
  for (size_t length : {kMaxRemovalPath, kMaxRemovalPath + 1}) {
    SCOPED_TRACE(length);
    const std::string name = "M0" + std::string(length - cache_.size() - 1 - 2, 'X');
    ASSERT_EQ((cache_ + "/" + name).size(), length);
    const std::string fat_db = "\x01" + name + "\0http://a.nl/\0\x02"s;
    AddCachedFile(name);
    WriteCache(fat_db, LineFor(fat_db, "http", name));
    const RemovalResult result = Remove("http://a.nl/");
    if (length <= kMaxRemovalPath) {
      EXPECT_EQ(result, RemovalResult::kDeleted);
      EXPECT_FALSE(Cached(name));
    } else {
      EXPECT_EQ(result, RemovalResult::kPathTooLong);
      EXPECT_TRUE(Cached(name));
    }
  }
}

TEST_F(RemovalTest, UrlBeyondThe32BitRangeMatchesNoLine) {
  // A sparse cache index with the URL just past 2 GiB: its position does not
  // fit a 32-bit signed number, and the line that a wrapped count would
  // match must not act.
  constexpr uint64_t kUrlOffset = (uint64_t{1} << 31) + 11;
  const std::string record = "M0WRAP.HTM\0http://a.nl/\0"s;
  {
    const int fd = ::open((cache_ + "/fat.db").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const auto at = static_cast<off_t>(kUrlOffset - 11);
    ASSERT_EQ(::pwrite(fd, record.data(), record.size(), at), static_cast<ssize_t>(record.size()));
    ASSERT_EQ(::ftruncate(fd, at + 1000), 0);
    ::close(fd);
  }
  const int64_t position = static_cast<int64_t>(kUrlOffset + 1);
  const int64_t wrapped = position - (int64_t{1} << 32);
  Write(index_, FormatIndexLine(static_cast<uint64_t>(position), "M0WRAP.HTM") +
                    std::to_string(wrapped) + " M0WRAP.HTM\r\n");
  fs::last_write_time(cache_ + "/fat.db", fs::last_write_time(index_) - std::chrono::seconds(5));
  AddCachedFile("M0WRAP.HTM");

  EXPECT_EQ(Remove("http://a.nl/"), RemovalResult::kNoMatchingLine);
  EXPECT_TRUE(Cached("M0WRAP.HTM"));
}

TEST_F(RemovalTest, RemovesTheRightFileOfACacheInTheScannersLayout) {
  // Records as the browser stores them and the scanner reads them: local
  // name, optional length and content type, URL, each ended by a zero, with
  // binary filler between them; the index file as the scanner writes it.
  cachegen::CacheIndexWriter writer(7);
  writer.AddFiller(57);
  const cachegen::Record records[] = {
      {cachegen::MakeLocalName(1, "HTM"), "text/html", std::nullopt, "http://www.caf\xE9.nl/menu"},
      {cachegen::MakeLocalName(2, "GIF"), "image/gif", std::nullopt, "http://www.caf\xE9.nl/"},
      {cachegen::MakeLocalName(3, "HTM"), "", std::nullopt, "http://www.caf\xE9.nl/m"},
      {cachegen::MakeLocalName(4, "HTM"), "text/html", std::nullopt, "http://www.caf\xE9.nl/"},
      {cachegen::MakeLocalName(5, "JPG"), "image/jpeg", std::nullopt, "http://www.other.nl/"},
  };
  std::vector<uint64_t> url_offsets;
  for (const cachegen::Record& record : records) {
    url_offsets.push_back(writer.AddRecord(record, 33).url);
    writer.AddFiller(400);
    AddCachedFile(record.local_name);
  }
  // The lines of the scan, which must carry each URL's offset plus 1.
  const ReferenceScanResult scan =
      ReferenceScan(writer.bytes(), [](const std::string&) { return true; });
  ASSERT_EQ(scan.lines.size(), std::size(records));
  std::string index;
  for (size_t i = 0; i < scan.lines.size(); ++i) {
    EXPECT_EQ(scan.lines[i].position, url_offsets[i] + 1);
    EXPECT_EQ(scan.lines[i].local_name, records[i].local_name);
    index += FormatIndexLine(scan.lines[i].position, scan.lines[i].local_name);
  }
  WriteCache(writer.bytes(), index);

  // Typed in capitals with the capital accent: the first whole stored copy
  // is record 2's; record 1's URL only begins with it.
  EXPECT_EQ(Remove("HTTP://WWW.CAF\xC9.NL/"), RemovalResult::kDeleted);
  for (size_t i = 0; i < std::size(records); ++i) {
    EXPECT_EQ(Cached(records[i].local_name), i != 1) << records[i].local_name;
  }
}

// Proving a line needs only the bytes up to a little past its position;
// the proof must agree with the scan of the whole file for every line,
// wherever it lies against the blocks of the scan, and refuse any other.
TEST(ScanPairsAtTest, ProvesTheLinesOfTheWholeScanAndNoOthers) {
  constexpr uint64_t d = BlockSize - BlockOverlap;
  cachegen::CacheIndexWriter writer(11);
  writer.AddFiller(100);
  uint64_t number = 0;
  auto record = [&] {
    return cachegen::Record{cachegen::MakeLocalName(++number, "HTM"), "text/html", std::nullopt,
                            "http://example.org/" + std::to_string(number)};
  };
  // URLs on both sides of each block border and inside the overlap.
  for (uint64_t url_at : {d - 300, d - 1, d + 150, 2 * d, 2 * d + 300, 3 * d + 1, 3 * d + 199}) {
    ASSERT_TRUE(writer.AddRecordWithUrlAt(record(), url_at)) << url_at;
  }
  // A local name whose text runs on across a block border, and records
  // until well into a fifth block.
  writer.PadTo(4 * d - 20);
  writer.AddRaw("M0" + std::string(40, 'N'));
  writer.AddText("http://example.org/across");
  // A local name whose text runs 255 characters, through its own URL.
  writer.AddFiller(500);
  writer.AddText("M0http://example.org/" + std::string(300, 'u'));
  while (writer.offset() < 4 * d + 30000) {
    writer.AddRecord(record(), 7);
    writer.AddFiller(300);
  }
  writer.AddRecord(record());  // in the last 200 bytes: scanned too
  StringFile file(writer.bytes());
  const ReferenceScanResult whole =
      ReferenceScan(writer.bytes(), [](const std::string&) { return false; });
  ASSERT_GT(whole.lines.size(), 60u);
  for (const ReferenceLine& line : whole.lines) {
    const auto position = static_cast<int64_t>(line.position);
    SCOPED_TRACE(line.position);
    EXPECT_TRUE(ScanPairsAt(file, position, line.local_name));
    std::string other = line.local_name;
    other.back() = other.back() == 'X' ? 'Y' : 'X';
    EXPECT_FALSE(ScanPairsAt(file, position, other));
    EXPECT_FALSE(ScanPairsAt(file, position + 1, line.local_name));
  }
  // The last block is examined to its end: the record there is found and
  // its line proven.
  const size_t last_url = writer.bytes().rfind("http://");
  ASSERT_LT(writer.bytes().size() - last_url, BlockOverlap);  // in the last 200 bytes
  EXPECT_EQ(whole.lines.back().position, last_url + 1);
  EXPECT_TRUE(ScanPairsAt(file, static_cast<int64_t>(last_url) + 1,
                          cachegen::MakeLocalName(number, "HTM")));
  file.set_fail(true);
  EXPECT_FALSE(
      ScanPairsAt(file, static_cast<int64_t>(whole.lines[0].position), whole.lines[0].local_name));
}

// Lines that the time stamps cannot unmask: each names a cached file that
// exists, for a position where the cache index holds the URL, and each is
// refused because the scan pairs another name with that position.
TEST_F(RemovalTest, NothingIsDeletedUnlessTheCacheIndexProvesThePairing) {
  const std::string two = "\x01M0AAA.HTM\0http://a.nl/\0\x02M0BBB.HTM\0http://b.nl/\0\x03"s;
  // Cache A scanned; cache B, copied with its old time stamps, holds the
  // URL at the same place with another name, and A's name for another URL.
  const std::string cache_a = "\x01M0AAA.HTM\0http://a.nl/\0\x02"s;
  const std::string cache_b = "\x01M0BBB.HTM\0http://a.nl/\0\x02M0AAA.HTM\0http://z.nl/\0\x03"s;
  const std::string long_name = "\x01M0ABCDEF.HTM\0http://a.nl/\0\x02"s;
  struct Case {
    const char* name;
    std::string fat_db;
    std::string index;
    std::string url;
  };
  const Case cases[] = {
      {"names swapped under an old time stamp", two,
       LineFor(two, "http://a", "M0BBB.HTM") + LineFor(two, "http://b", "M0AAA.HTM"),
       "http://a.nl/"},
      {"the same, the other URL", two,
       LineFor(two, "http://a", "M0BBB.HTM") + LineFor(two, "http://b", "M0AAA.HTM"),
       "http://b.nl/"},
      {"switched cache directory", cache_b, LineFor(cache_a, "http://a", "M0AAA.HTM"),
       "http://a.nl/"},
      {"torn last index line", long_name,
       LineFor(long_name, "http", "M0ABCDEF.HTM").substr(0, 5) + "M0ABC", "http://a.nl/"},
      {"name of the record before", two,
       LineFor(two, "http://a", "M0AAA.HTM") + LineFor(two, "http://b", "M0AAA.HTM"),
       "http://b.nl/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"M0AAA.HTM", "M0BBB.HTM", "M0ABC", "M0ABCDEF.HTM"}) {
      AddCachedFile(name);
    }
    WriteCache(c.fat_db, c.index);
    EXPECT_EQ(Remove(c.url), RemovalResult::kNotProven);
    for (const char* name : {"M0AAA.HTM", "M0BBB.HTM", "M0ABC", "M0ABCDEF.HTM"}) {
      EXPECT_TRUE(Cached(name)) << name;
    }
  }
}

// The scanner takes an "M0" inside a URL-like text for the next record's
// local name, so the index file pairs the next URL with a name that a URL
// chose: the cached file of yet another page. Such a line names no file
// that holds the URL and must delete nothing; the scanner's own lines are
// used, as the scan writes them.
TEST_F(RemovalTest, LocalNameTakenFromInsideAUrlDeletesNothing) {
  struct Case {
    const char* name;
    std::string fat_db;
  };
  const Case cases[] = {
      {"inside the URL before",
       "\x01M0AAA.HTM\0http://evil.nl/M0PRECIOUS.HTM\0\x02M0BANK.HTM\0"
       "\x0A\0\0\0text/html\0http://bank.nl/\0\x03M0PRECIOUS.HTM\0http://precious.nl/\0\x04"s},
      {"inside a URL before any record",
       "\x01http://evil.nl/M0PRECIOUS.HTM\0\x02M0BANK.HTM\0http://bank.nl/\0"
       "\x03M0PRECIOUS.HTM\0http://precious.nl/\0\x04"s},
      {"inside a URL after the one before",
       "\x01M0AAA.HTM\0http://a.nl/\0\x02http://evil.nl/M0PRECIOUS.HTM\0\x03M0BANK.HTM\0"
       "http://bank.nl/\0\x04M0PRECIOUS.HTM\0http://precious.nl/\0\x05"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReferenceScanResult scan =
        ReferenceScan(c.fat_db, [](const std::string&) { return true; });
    std::string index;
    for (const ReferenceLine& line : scan.lines) {
      index += FormatIndexLine(line.position, line.local_name);
    }
    // The quirk itself: the bank's URL is paired with the name from the URL.
    ASSERT_NE(index.find(LineFor(c.fat_db, "http://bank", "M0PRECIOUS.HTM")), std::string::npos);
    WriteCache(c.fat_db, index);
    for (const char* name : {"M0AAA.HTM", "M0BANK.HTM", "M0PRECIOUS.HTM"}) AddCachedFile(name);

    EXPECT_EQ(Remove("http://bank.nl/"), RemovalResult::kNotProven);
    EXPECT_TRUE(Cached("M0PRECIOUS.HTM"));
    EXPECT_TRUE(Cached("M0BANK.HTM"));
    // The page whose record holds that name is removed as before.
    EXPECT_EQ(Remove("http://precious.nl/"), RemovalResult::kDeleted);
    EXPECT_FALSE(Cached("M0PRECIOUS.HTM"));
    EXPECT_TRUE(Cached("M0BANK.HTM"));
    EXPECT_TRUE(Cached("M0AAA.HTM"));
  }
}

// The real file system, with the cache index rewritten in place, names
// swapped, right after the scan has read its first block.
class RewritingEnv final : public FaultEnv {
 public:
  RewritingEnv(std::string cache_index, std::string rewritten)
      : FaultEnv(PosixEnv()),
        cache_index_(std::move(cache_index)),
        rewritten_(std::move(rewritten)) {}
  std::unique_ptr<ReadableFile> OpenWithError(const std::string& path, OpenMode mode, Links links,
                                              OpenError* error) override {
    std::unique_ptr<ReadableFile> file = FaultEnv::OpenWithError(path, mode, links, error);
    if (file == nullptr || path != cache_index_) return file;
    class Rewriting final : public ReadableFile {
     public:
      Rewriting(std::unique_ptr<ReadableFile> base, RewritingEnv& env)
          : base_(std::move(base)), env_(env) {}
      int64_t ReadAt(uint64_t offset, void* buf, size_t n) override {
        const int64_t got = base_->ReadAt(offset, buf, n);
        if (!env_.done_) {
          env_.done_ = true;
          std::fstream out(env_.cache_index_, std::ios::binary | std::ios::in | std::ios::out);
          out.write(env_.rewritten_.data(), static_cast<std::streamsize>(env_.rewritten_.size()));
        }
        return got;
      }

     private:
      std::unique_ptr<ReadableFile> base_;
      RewritingEnv& env_;
    };
    return std::make_unique<Rewriting>(std::move(file), *this);
  }

 private:
  std::string cache_index_;
  std::string rewritten_;
  bool done_ = false;
};

// A server chooses its page's content type, which the scan reads through
// for a URL: a URL inside it is paired with that page's own name, and
// removing the URL it spells must not delete that page's file.
TEST_F(RemovalTest, UrlInsideAContentTypeDeletesNothing) {
  const std::string fat_db =
      "\x01M0EVIL.HTM\0\x19\0\0\0text/html;x=http://bank.nl/\0http://evil.nl/\0"
      "\x02M0BANK.HTM\0\x0A\0\0\0text/html\0http://bank.nl/\0\x03"s;
  const ReferenceScanResult scan = ReferenceScan(fat_db, [](const std::string&) { return true; });
  std::string index;
  for (const ReferenceLine& line : scan.lines) {
    index += FormatIndexLine(line.position, line.local_name);
  }
  ASSERT_EQ(index, LineFor(fat_db, "http://bank", "M0EVIL.HTM") +
                       LineFor(fat_db, "http://bank.nl/\0\x03"s, "M0BANK.HTM"));
  WriteCache(fat_db, index);
  AddCachedFile("M0EVIL.HTM");
  AddCachedFile("M0BANK.HTM");

  EXPECT_EQ(Remove("http://bank.nl/"), RemovalResult::kNotProven);
  EXPECT_TRUE(Cached("M0EVIL.HTM"));
  EXPECT_TRUE(Cached("M0BANK.HTM"));
}

TEST_F(RemovalTest, CacheIndexRewrittenDuringAScanDeletesNothingWrong) {
  // One record in the first block, one in the third; the rewrite gives each
  // URL the other record's name, at the very same places.
  cachegen::CacheIndexWriter before(3);
  before.AddFiller(1000);
  const uint64_t first = before.AddRecord({"M0FIRST.HTM", "text/html", {}, "http://a.nl/1"}).url;
  before.PadTo(2 * BlockSize);
  const uint64_t third = before.AddRecord({"M0THIRD.HTM", "text/html", {}, "http://a.nl/3"}).url;
  before.AddFiller(1000);
  std::string after = before.bytes();
  const size_t first_name = after.find("M0FIRST.HTM");
  const size_t third_name = after.find("M0THIRD.HTM");
  after.replace(first_name, 11, "M0THIRD.HTM");
  after.replace(third_name, 11, "M0FIRST.HTM");
  Write(cache_ + "/fat.db", before.bytes());
  AddCachedFile("M0FIRST.HTM");
  AddCachedFile("M0THIRD.HTM");
  const std::string program = root_ + "/prog";
  fs::create_directory(program);
  Write(program + "/zevro.ini", "[Zevro]\r\nCache directory=" + cache_ + "\r\n");

  RewritingEnv env(cache_ + "/fat.db", after);
  RunSetup setup;
  setup.env = &env;
  setup.module_path = program + "/zevscan";
  ASSERT_EQ(RunScanner(setup), kExitOk);
  index_ = program + "/zevro.dat";
  // The first line was read before the rewrite, the second after it.
  ASSERT_EQ(ReadFile(index_),
            FormatIndexLine(first + 1, "M0FIRST.HTM") + FormatIndexLine(third + 1, "M0FIRST.HTM"));

  EXPECT_EQ(Remove("http://a.nl/1"), RemovalResult::kNotProven);
  EXPECT_TRUE(Cached("M0FIRST.HTM"));
  EXPECT_TRUE(Cached("M0THIRD.HTM"));
  // The line that the rewritten cache index bears out acts.
  EXPECT_EQ(Remove("http://a.nl/3"), RemovalResult::kDeleted);
  EXPECT_FALSE(Cached("M0FIRST.HTM"));
  EXPECT_TRUE(Cached("M0THIRD.HTM"));
}

TEST(FindIndexLineTest, ReadingInChunksGivesTheLinesOfTheWholeText) {
  // Random index texts of numbers, names, long lines, lone CRs and LFs; for
  // every chunk size the first line with a number must be the one that the
  // reader over the whole text gives.
  std::mt19937 random(5);
  const std::string pieces[] = {"12",        "13", "-4", " ",      "M0A",
                                "\r\n",      "\r", "\n", "\r\r\n", std::string(300, 'x'),
                                "12 M0B\r\n"};
  for (int round = 0; round < 200; ++round) {
    std::string text;
    for (int i = static_cast<int>(random() % 40); i > 0; --i)
      text += pieces[random() % std::size(pieces)];
    for (int64_t position : {12, 13, -4}) {
      IndexLookup expected;
      IndexFileReader reader(text);
      ShortString line;
      while (!expected.found && reader.Next(&line)) {
        const IndexLine parsed = ParseIndexLine(line.view());
        if (parsed.number == position) {
          expected.found = true;
          expected.local_name = parsed.local_name;
        }
      }
      if (position < 1) expected.found = false;
      for (size_t chunk :
           {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{256}, kIndexReadChunk}) {
        struct TextFile : ReadableFile {
          std::string_view content;
          int64_t ReadAt(uint64_t offset, void* buf, size_t n) override {
            if (offset >= content.size()) return 0;
            const std::string_view part = content.substr(static_cast<size_t>(offset), n);
            std::memcpy(buf, part.data(), part.size());
            return static_cast<int64_t>(part.size());
          }
        } file;
        file.content = text;
        const IndexLookup got = FindIndexLine(file, position, chunk);
        ASSERT_TRUE(got.readable);
        ASSERT_EQ(got.found, expected.found) << "round " << round << " chunk " << chunk;
        if (expected.found) {
          ASSERT_EQ(got.local_name, expected.local_name) << "round " << round << " chunk " << chunk;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zevro
