// zevexport search on caches the real library wrote, against a plain
// reading of their cached files written for the tests (search_reference.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/ansi.h"
#include "tests/exporter/search_reference.h"
#include "tests/exporter/zevexport_fixture.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tools/dbcache/used_cache.h"

namespace zevro::exporter {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// Runs the search command of zevexport on a generated cache and compares its rows with a second,
// independent reading of the same cached files. The fixture writes the cache before each of its
// tests and keeps the reference reading of the HTML and plain text pages in pages_. Expected()
// answers a query from pages_ alone, and PageOf() ties a row of the program back to its page by
// address. Further tests compare the output formats and check the exit statuses. The progress test
// stands apart from the fixture and writes a larger cache of its own.
struct ReadPage {
  std::string url;  // UTF-8
  std::string local_name;
  ReferencePage page;
};

class ZevexportSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEVRO_SKIP_WITHOUT_DB185();
    dbcache::UsedCacheOptions options;
    options.records = 300;
    options.seed = 24;
    options.linked_site = true;
    std::string error;
    const auto summary = dbcache::WriteUsedCache(cache_, options, &error);
    // The summary is dereferenced in the loop below, so a failed write has to end the set-up here.
    ASSERT_TRUE(summary) << error;
    for (const dbcache::LiveRecord& live : summary->live) {
      const std::string type = live.entry.content_type.value_or("");
      // The type must match exactly; a record without one becomes "" here and is left out, as is a
      // record without a cached file.
      if (live.file_name.empty() || (type != "text/html" && type != "text/plain")) continue;
      // The bytes are read under file_name, the name on disk, while local_name, the name in the
      // record, is kept for comparison with the row. The dereference relies on a record with a
      // cached file having a local name.
      pages_.push_back({AnsiToUtf8(live.entry.url), *live.entry.local_name,
                        ReferenceRead(ReadFile(cache_ + "/" + live.file_name), type == "text/html",
                                      live.entry.charset.value_or(""),
                                      live.entry.content_encoding.value_or(""))});
    }
  }

  // The addresses of the pages that hold every word, in order.
  std::vector<std::string> Expected(const std::vector<std::string>& words) const {
    // One argument may give several words, so all of them go into one list and a page has to hold
    // the whole list.
    std::vector<std::string> folded;
    for (const std::string& word : words) {
      for (std::string& w : ReferenceWords(word)) folded.push_back(std::move(w));
    }
    std::vector<std::string> urls;
    for (const ReadPage& read : pages_) {
      if (ReferenceHolds(read.page, folded, false)) urls.push_back(read.url);
    }
    // Sorted because the caller sorts the program's addresses too; an address found twice stays in
    // the list twice.
    std::sort(urls.begin(), urls.end());
    return urls;
  }

  // Gives the first page with this address, or null. The pointer leads into pages_, which nothing
  // changes after SetUp().
  const ReadPage* PageOf(const std::string& url) const {
    for (const ReadPage& read : pages_) {
      if (read.url == url) return &read;
    }
    return nullptr;
  }

  // Must stay declared before cache_, whose initialiser calls dir_.path(); members are initialised
  // in the order of their declaration.
  TempDir dir_;
  std::string cache_ = dir_.path() + "/cache";
  std::vector<ReadPage> pages_;
};

TEST_F(ZevexportSearchTest, FindsThePagesThatHoldEveryWordAsAPlainReadingDoes) {
  struct Query {
    std::vector<std::string> words;       // as given to zevexport
    std::vector<std::string> meant = {};  // in UTF-8, when the words are not
    bool nothing = false;                 // no page holds them
  };
  const Query queries[] = {
      {{"cafe"}},
      {{"CAFÉ"}},
      {{"caf\xE9"}, {"caf\xC3\xA9"}},  // not UTF-8: read as Windows-1252
      {{"Strasse"}},
      {{"welkom", "bier"}},
      {{"amsterdam"}},
      {{"oeuvre", "skoda"}},
      {{"aero", "oresund", "joao", "naief"}},
      {{"hay", "les", "roses"}},
      {{"fietsenstalling"}},
      {{"koffie,thee"}},
      {{"zurich", "grusse"}},
      {{"creme", "brulee"}},
      {{"zonder", "opmaak"}},
      {{"pagina", "voorbeeld"}},
      {{"gids"}},
      {{"voor", "beeld", "cel", "rij"}},
      // Words that only markup, a script, a style, a comment or a NOSCRIPT
      // holds, and words that markup does not part.
      {{"scriptwoord"}, {}, true},
      {{"verborgen"}, {}, true},
      {{"stijlwoord"}, {}, true},
      {{"commentaarwoord"}, {}, true},
      {{"zonderscript"}, {}, true},
      {{"celrij"}, {}, true},
      {{"voorbeeld", "cafe"}},
  };
  for (const Query& query : queries) {
    // The reference reads UTF-8 only, so it gets "meant" where there is one; the program still
    // gets the bytes of "words" as they stand.
    const std::vector<std::string>& words = query.meant.empty() ? query.words : query.meant;
    SCOPED_TRACE(words.front());
    std::vector<std::string> args = {"search", cache_};
    args.insert(args.end(), query.words.begin(), query.words.end());
    args.insert(args.end(), {"--format", "json"});
    const RunResult run = RunZevexport(args);
    const std::vector<std::string> expected = Expected(words);
    // Finding nothing is not an error: it has a status of its own, 3, and leaves standard error
    // empty.
    EXPECT_EQ(run.status, expected.empty() ? 3 : 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The reading of the test agrees that nothing holds them.
    EXPECT_EQ(expected.empty(), query.nothing);
    std::vector<std::string> urls;
    for (const ordered_json& row : ParseJsonLines(run.out)) {
      const std::string url = row["url"];
      urls.push_back(url);
      const ReadPage* read = PageOf(url);
      // Fatal, since the lines below dereference the page; an address outside pages_ ends the test
      // for the remaining queries too.
      ASSERT_NE(read, nullptr) << url;
      EXPECT_EQ(row["local_name"], read->local_name);
      // A page without a title must give JSON null, which a default ordered_json is, and not an
      // empty string.
      EXPECT_EQ(row["title"],
                read->page.title.empty() ? ordered_json() : ordered_json(read->page.title));
      // The snippet is a piece of the text that shows a word searched for.
      std::string snippet = row["snippet"];
      // One shown word is enough, whichever argument it comes from. Only the first word of each
      // argument is looked at, and front() needs every argument to give at least one.
      const std::vector<std::string> shown = ReferenceWords(snippet);
      EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const std::string& word) {
        return std::find(shown.begin(), shown.end(), ReferenceWords(word).front()) != shown.end();
      })) << snippet;
      // The mark for left-out text is an ellipsis, three bytes in UTF-8, and a space, so four
      // bytes go at either end. The 12 bytes of "… gids …" lose the first four in the first pass
      // and the last four in the second, which leaves "gids".
      for (const char* cut : {"\xE2\x80\xA6 ", " \xE2\x80\xA6"}) {
        if (snippet.starts_with(cut)) snippet.erase(0, 4);
        if (snippet.ends_with(cut)) snippet.erase(snippet.size() - 4);
      }
      // With the marks gone, the snippet must stand in the page's text byte for byte.
      EXPECT_NE(read->page.text.find(snippet), std::string::npos) << snippet;
    }
    // The order of the rows is left open; a missing, extra or repeated row still makes the lists
    // differ.
    std::sort(urls.begin(), urls.end());
    EXPECT_EQ(urls, expected);
  }
}

// The JSON rows serve as the measure: each is flattened to fields and compared with the CSV and
// the text row at the same place, so here the order of the rows does count.
TEST_F(ZevexportSearchTest, EveryFormatHoldsTheSameRows) {
  const std::vector<std::string> words = {"gids"};
  const RunResult json = RunZevexport({"search", cache_, "gids", "--format", "json"});
  const RunResult csv = RunZevexport({"search", cache_, "gids", "--format", "csv"});
  // Without --format the rows come as tab-separated text.
  const RunResult text = RunZevexport({"search", cache_, "gids"});
  ASSERT_EQ(json.status, 0);
  ASSERT_EQ(csv.status, 0);
  ASSERT_EQ(text.status, 0);
  bool ok = false;
  const std::vector<std::vector<std::string>> csv_rows = ParseCsv(csv.out, &ok);
  ASSERT_TRUE(ok);
  ASSERT_FALSE(csv_rows.empty());
  EXPECT_EQ(csv_rows[0], (std::vector<std::string>{"url", "local_name", "title", "snippet"}));
  const std::vector<std::vector<std::string>> text_rows = ParseTsv(text.out);
  const std::vector<ordered_json> json_rows = ParseJsonLines(json.out);
  ASSERT_EQ(json_rows.size(), Expected(words).size());
  // CSV has a heading row and the text has none, hence the one extra row here and the i + 1 below.
  // Both sizes are asserted so that the loop stays within range.
  ASSERT_EQ(csv_rows.size(), json_rows.size() + 1);
  ASSERT_EQ(text_rows.size(), json_rows.size());
  for (size_t i = 0; i < json_rows.size(); ++i) {
    std::vector<std::string> fields;
    // ordered_json gives its members in the order they were read, so the fields line up with the
    // columns.
    for (const auto& [name, value] : json_rows[i].items()) fields.push_back(AsField(value));
    EXPECT_EQ(csv_rows[i + 1], fields);
    EXPECT_EQ(text_rows[i], fields);
  }
}

TEST_F(ZevexportSearchTest, StatusesOfWhatCannotBeSearched) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;  // the start of standard error
  };
  const std::string damaged = dir_.path() + "/beschadigd";
  // Without the recursive option only the files directly in the cache folder are copied. The index
  // is cut in this copy, since later cases need cache_ whole.
  fs::copy(cache_, damaged);
  fs::resize_file(damaged + "/fat.db", fs::file_size(damaged + "/fat.db") / 2);
  const Case cases[] = {
      {"no cache index", {"search", dir_.path() + "/geen", "gids"}, 1, "zevexport: No cache found"},
      {"damaged", {"search", damaged, "pagina"}, 2, "zevexport: " + damaged},
      {"no word", {"search", cache_, "--", "...", "-"}, 64, "zevexport: WORD holds no word"},
      {"no word given", {"search", cache_}, 64, ""},
      {"unknown format", {"search", cache_, "gids", "--format", "tsv"}, 64, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = RunZevexport(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
  }
  // What a damaged index still gives is found.
  const RunResult partly = RunZevexport({"search", damaged, "pagina", "--format", "json"});
  // Which records outlast the cut is left open; it matters only that rows still come out although
  // the status for this cache is 2.
  EXPECT_FALSE(ParseJsonLines(partly.out).empty());
  // Every write to /dev/full fails as on a full disk, so the rows found cannot be written and the
  // run must not end with 0.
  const RunResult full = RunZevexport({"search", cache_, "gids"}, "/dev/full");
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "zevexport: file error: standard output\n");
}

TEST(ZevexportSearchProgressTest, OnlyOnATerminalAndForALargeIndex) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir large;
  dbcache::UsedCacheOptions options;
  options.records = 14000;
  options.cached_files = false;
  options.linked_site = true;
  std::string error;
  ASSERT_TRUE(dbcache::WriteUsedCache(large.path(), options, &error)) << error;
  // 4u << 20 is 4,194,304 bytes, so 14,000 records must take about 300 bytes each in the index. If
  // the writer came to store less, this would fail here rather than at the missing progress line.
  ASSERT_GE(fs::file_size(large.path() + "/fat.db"), 4u << 20);
  // Without cached files nothing is found; the records are gone through.
  const RunResult watched = RunZevexportOnTerminal({"search", large.path(), "gids"});
  EXPECT_EQ(watched.status, 3);
  EXPECT_NE(watched.err.find("zevexport: 100% of the cache searched"), std::string::npos);
  // A carriage return at the very end leaves the cursor at the start of the line, with nothing
  // printed after the progress.
  EXPECT_TRUE(watched.err.ends_with("\r")) << watched.err;
  const RunResult piped = RunZevexport({"search", large.path(), "gids"});
  EXPECT_EQ(piped.status, 3);
  EXPECT_EQ(piped.err, "");
}

}  // namespace
}  // namespace zevro::exporter
