/*
 * Checks the way from a text on the clipboard to one deleted file in the cache. CheckClipboardText
 * accepts and folds the URL; RemoveCachedFile then looks for it in fat.db, takes the position
 * found to the index file, and deletes the local name on the line with that position. The fixture
 * builds both files and sets their times, since an index file older than the cache index is
 * refused. Refusals by RemoveCachedFile are checked by result code and by the files that must
 * remain. The last test holds the chunked line lookup against a plain read of the whole text.
 */
#include "frontend/removal.h"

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

#include "shared/index_file.h"
#include "tests/support/reference_scan.h"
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
    std::string pattern = (fs::temp_directory_path() / "zevsearch.XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so `pattern` holds the real path only after
    // this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    cache_ = root_ + "/cache";
    outside_ = root_ + "/outside";
    index_ = root_ + "/zevro.dat";
    fs::create_directory(cache_);
    fs::create_directory(outside_);
  }
  void TearDown() override {
    std::error_code error;
    // With an error code the removal does not throw, so a leftover directory fails no test.
    fs::remove_all(root_, error);
  }

  static void Write(const std::string& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(out.good()) << path;
  }

  // The cache index and the index file, the cache index written the given
  // seconds after the index file (negative: before, as after a scan).
  void WriteCache(std::string_view fat_db, std::string_view index, int cache_index_later_by = -5) {
    Write(cache_ + "/fat.db", fat_db);
    Write(index_, index);
    const auto now = fs::file_time_type::clock::now();
    // Both times are set from one `now`, so the difference is exact and does not depend on the
    // clock or on the order of the writes above.
    fs::last_write_time(index_, now);
    fs::last_write_time(cache_ + "/fat.db", now + std::chrono::seconds(cache_index_later_by));
  }

  void AddCachedFile(const std::string& name) { Write(cache_ + "/" + name, "cached"); }
  bool Cached(const std::string& name) const {
    // The status of the link itself is asked for, so a link counts as present whatever its target
    // is.
    return fs::symlink_status(cache_ + "/" + name).type() != fs::file_type::not_found;
  }

  RemovalResult Remove(std::string_view clipboard_text) {
    const std::optional<ShortString> url = CheckClipboardText(clipboard_text);
    EXPECT_TRUE(url.has_value()) << clipboard_text;
    // RemoveCachedFile gets the URL already folded. A refused text fails the check above but does
    // not stop the test, hence the empty string as a stand-by.
    return RemoveCachedFile(PosixEnv(), cache_, url.value_or(ShortString()), index_, search_);
  }

  std::string root_, cache_, outside_, index_;
  // One search object serves all the Remove calls of a test, also where fat.db is rewritten
  // between them, so the results must follow the file as it is now.
  CacheIndexSearch search_;
};

// The line the scanner writes for a URL at the 0-based `offset`.
std::string LineFor(std::string_view fat_db, std::string_view url, std::string_view name) {
  // This takes the first exact match, capitals and small letters being distinct. A caller that
  // wants a later copy needs a longer text or its own offset.
  const size_t offset = fat_db.find(url);
  EXPECT_NE(offset, std::string_view::npos) << url;
  return FormatIndexLine(offset + 1, name);
}

using namespace std::string_literals;

TEST_F(RemovalTest, LowerCaseUrlRemovesItsFileOnceAndOnlyTheFirstLineActs) {
  // The suffix s keeps the zeros inside the literal. The URLs start at offsets 12 and 54, so their
  // lines carry 13 and 55.
  const std::string fat_db =
      "\x01\x02M0AAA.HTM\0http://www.a.nl/\0\x03M0BBB.HTM\0\x0A\0\0\0text/html\0"
      "HTTP://WWW.B.NL/Index.html\0\x04\x05"s;
  // The second and third lines both carry 55. The first of them decides, so M0CCC.HTM must stay,
  // even later when M0BBB.HTM is already gone.
  const std::string index = LineFor(fat_db, "http://www.a.nl/", "M0AAA.HTM") +
                            LineFor(fat_db, "HTTP://WWW.B.NL", "M0BBB.HTM") +
                            LineFor(fat_db, "HTTP://WWW.B.NL", "M0CCC.HTM");
  WriteCache(fat_db, index);
  for (const char* name : {"M0AAA.HTM", "M0BBB.HTM", "M0CCC.HTM"}) AddCachedFile(name);

  // The stored URL has capitals of its own, so a match needs both sides folded.
  EXPECT_EQ(Remove("http://www.b.nl/index.html"), RemovalResult::kDeleted);
  EXPECT_FALSE(Cached("M0BBB.HTM"));
  EXPECT_TRUE(Cached("M0AAA.HTM"));
  EXPECT_TRUE(Cached("M0CCC.HTM"));

  // The index file still holds the line; its file is gone.
  EXPECT_EQ(Remove("http://www.b.nl/index.html"), RemovalResult::kDeleteFailed);
  EXPECT_TRUE(Cached("M0AAA.HTM"));
  EXPECT_TRUE(Cached("M0CCC.HTM"));
}

TEST_F(RemovalTest, PrefixOfALongerStoredUrlRemovesOnlyTheWholeOne) {
  const std::string fat_db =
      "\x01M0LONG.HTM\0http://a.nl/page\0\x02M0SHORT.HTM\0http://a.nl/\0\x03"s;
  // The short URL is looked up with its closing zero; without it, find would stop at the longer
  // URL at offset 12 and give 13 instead of 43. The removal has to tell the two apart by the same
  // zero.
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
  // The line with number 1 does match this URL's place, so only the start of the search keeps the
  // file from being deleted.
  const std::string first_byte = "http://a.nl/\0M0A.HTM\0"s;
  const std::string prefix_only = "\x01M0A.HTM\0http://a.nl/page\0\x02"s;
  // The copy after "title " is at offset 7 and ends in a zero, so the search stops there with
  // position 8. The line carries 29, for the copy at offset 28, and the search does not go on to
  // that one.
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
    // Written anew for each case, so that a wrong deletion in one case does not show up in the
    // next.
    AddCachedFile("M0A.HTM");
    EXPECT_EQ(Remove(c.url), c.result);
    EXPECT_TRUE(Cached("M0A.HTM"));
  }
}

TEST_F(RemovalTest, StaleIndexFileOrMissingFileDeletesNothing) {
  const std::string fat_db = "\x01M0A.HTM\0http://a.nl/\0\x02"s;
  const std::string index = LineFor(fat_db, "http", "M0A.HTM");
  AddCachedFile("M0A.HTM");

  // One second is enough: a cache index newer than the index file may have moved its URLs, so the
  // positions no longer count.
  WriteCache(fat_db, index, /*cache_index_later_by=*/1);
  EXPECT_EQ(Remove("http://a.nl/"), RemovalResult::kStaleIndexFile);
  EXPECT_TRUE(Cached("M0A.HTM"));

  fs::remove(index_);
  EXPECT_EQ(Remove("http://a.nl/"), RemovalResult::kNoIndexFile);
  fs::remove(cache_ + "/fat.db");
  // Both files are missing now, and the cache index is the one reported.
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
  // The first two names lead to files that exist, outside the cache directory and below it. Names
  // such as "M0*" are ordinary file names on POSIX, so a file can stand ready and only the check
  // of the name protects it. CR and LF cannot be tried this way, since FormatIndexLine writes them
  // as "?".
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
  // The link points out of the cache directory, so following it would delete a file elsewhere.
  fs::create_symlink(outside_ + "/victim", cache_ + "/M0LINK.HTM");

  EXPECT_EQ(Remove("http://a.nl/"), RemovalResult::kDeleted);
  EXPECT_FALSE(Cached("M0LINK.HTM"));
  EXPECT_TRUE(fs::exists(outside_ + "/victim"));
}

TEST_F(RemovalTest, PathOfMoreThan160CharactersDeletesNothing) {
  // A cache directory deep enough that the name decides the path's length.
  ASSERT_LT(root_.size(), 100u);
  // The directory path becomes 101 characters long whatever the length of root_. The check above
  // keeps this unsigned subtraction from wrapping.
  cache_ = root_ + "/" + std::string(100 - root_.size(), 'c');
  fs::create_directory(cache_);
  const std::string fat_db = "\x01M0\0http://a.nl/\0\x02"s;
  for (size_t length : {kMaxRemovalPath, kMaxRemovalPath + 1}) {
    SCOPED_TRACE(length);
    // The 1 is for the separator and the 2 for "M0". With a limit of 160 the name gets 56 X's: 101
    // + 1 + 58 = 160.
    const std::string name = "M0" + std::string(length - cache_.size() - 1 - 2, 'X');
    ASSERT_EQ((cache_ + "/" + name).size(), length);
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
    // The name and its zero take 11 bytes, so the record begins at exactly 2 GiB and the URL 11
    // bytes later.
    const auto at = static_cast<off_t>(kUrlOffset - 11);
    ASSERT_EQ(::pwrite(fd, record.data(), record.size(), at), static_cast<ssize_t>(record.size()));
    // The file is extended with zeros, so bytes still follow the URL.
    ASSERT_EQ(::ftruncate(fd, at + 1000), 0);
    ::close(fd);
  }
  const int64_t position = static_cast<int64_t>(kUrlOffset + 1);
  // The position is 2147483660 and its wrapped form -2147483636. The second fits 32 signed bits,
  // so its line parses to a real number and would match a wrapped search.
  const int64_t wrapped = position - (int64_t{1} << 32);
  Write(index_, FormatIndexLine(static_cast<uint64_t>(position), "M0WRAP.HTM") +
                    std::to_string(wrapped) + " M0WRAP.HTM\r\n");
  // WriteCache would replace the sparse file, so the time is set here. The cache index must be the
  // older one, or the test would end at the stale check.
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
  // The wanted URL is stored whole twice, under numbers 2 and 4, and number 1 begins with it, so
  // both the end of the URL and the order of the copies matter.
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
  // The loop below indexes both lists with the same i, so their sizes must agree first.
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
    // Index 1 is local name number 2. Index 3 holds the same URL but lies later in the file, so it
    // stays.
    EXPECT_EQ(Cached(records[i].local_name), i != 1) << records[i].local_name;
  }
}

TEST(FindIndexLineTest, ReadingInChunksGivesTheLinesOfTheWholeText) {
  // Random index texts of numbers, names, long lines, lone CRs and LFs; for
  // every chunk size the first line with a number must be the one that the
  // reader over the whole text gives.
  std::mt19937 random(5);
  // The pieces are joined without separators, so "12" and "13" can become 1213, and a CR and an LF
  // from different pieces can form one line end. The 300 x's exceed the 255 characters that a line
  // keeps.
  const std::string pieces[] = {"12",        "13", "-4", " ",      "M0A",
                                "\r\n",      "\r", "\n", "\r\r\n", std::string(300, 'x'),
                                "12 M0B\r\n"};
  for (int round = 0; round < 200; ++round) {
    std::string text;
    // From 0 to 39 pieces, so the empty text can occur. The fixed seed and the plain remainder
    // give the same texts on each run.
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
      // The reader does find lines with -4, but positions count from 1, so FindIndexLine must
      // report such a number as not found.
      if (position < 1) expected.found = false;
      // Chunks of 1 to 7 bytes split numbers, names and CR LF pairs between two reads; 256 lies
      // just above the longest line kept.
      for (size_t chunk :
           {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{256}, kIndexReadChunk}) {
        struct TextFile : ReadableFile {
          std::string_view content;
          int64_t ReadAt(uint64_t offset, void* buf, size_t n) override {
            // Returning 0 marks the end of the file. It also keeps substr from throwing for an
            // offset past the end.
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
