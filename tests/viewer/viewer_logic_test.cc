// The viewer's plain logic: which view a cached file gets, the bounds that
// keep a hostile page from hanging the window, the hex view, the page's
// links pointed at the cache, the rows read from caches the real library
// wrote (and from caches that are no cache), and the pages' words that the
// filter box finds, against zevexport search of the same cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "exporter/search/word_folding.h"
#include "platform/ansi.h"
#include "tests/exporter/zevexport_fixture.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tools/dbcache/used_cache.h"
#include "viewer/logic/cache_rows.h"
#include "viewer/logic/page_words.h"
#include "viewer/logic/preview.h"

namespace zevro::viewer {
namespace {

// Makes a row without a cache, for the tests that need only a type, a name and a size. Address,
// key, file path and stale flag keep their defaults, and a test that needs them sets them itself.
// The default size of 10 gives a row with a file; -1 gives one without.
RecordRow Row(std::string type, std::string name, int64_t file_size = 10) {
  RecordRow row;
  row.content_type = std::move(type);
  row.local_name = std::move(name);
  row.file_size = file_size;
  // Both comparisons are exact: only the lower-case type "text/html" counts, and the name decides
  // only when the type is empty, by an upper-case ".HTM".
  row.page = row.content_type == "text/html" ||
             (row.content_type.empty() && row.local_name.ends_with(".HTM"));
  return row;
}

// The table pins the order of precedence. A size of -1 beats the type, so a GIF without a file is
// kNoFile. A stated type beats the name, so application/zip called M01.TXT is shown as hex. The
// extension counts only when the type is empty. "Image/JPEG; x=y" shows that case and parameters
// of the type do not matter.
TEST(PreviewKindTest, ByTypeElseByName) {
  const struct {
    RecordRow row;
    PreviewKind kind;
  } cases[] = {
      {Row("text/html", "M01.HTM"), PreviewKind::kPage},
      {Row("", "M01.HTM"), PreviewKind::kPage},
      {Row("image/gif", "M01.GIF"), PreviewKind::kImage},
      {Row("Image/JPEG; x=y", "M01"), PreviewKind::kImage},
      {Row("", "M01.XBM"), PreviewKind::kImage},
      {Row("text/plain", "M01.TXT"), PreviewKind::kText},
      {Row("", "M01.TXT"), PreviewKind::kText},
      {Row("application/zip", "M01.TXT"), PreviewKind::kHex},
      {Row("", "M01.ZIP"), PreviewKind::kHex},
      {Row("image/gif", "M01.GIF", -1), PreviewKind::kNoFile},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KindOf(c.row), c.kind) << c.row.content_type << " " << c.row.local_name;
  }
}

std::string Repeated(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The limits are inclusive: kMaxTableNesting open tables pass and one more fails. The repeated
// closed elements show that depth falls again at a closing tag. The constants lean on each other:
// kMaxNesting * 10 closed divs must also fit the limit on tags, so changing one constant can turn
// another case.
TEST(PageBoundsTest, DeepOrHugePagesAreNotRendered) {
  const struct {
    std::string page;
    bool within;
  } cases[] = {
      {"<HTML><BODY><P>Hallo</BODY></HTML>", true},
      {Repeated("<TABLE><TR><TD>", kMaxTableNesting), true},
      {Repeated("<TABLE><TR><TD>", kMaxTableNesting + 1), false},
      {Repeated("<table><tr><td>x</td></tr></table>", 500), true},  // many, but side by side
      {Repeated("<div>", kMaxNesting + 1), false},
      {Repeated("<div>x</div>", kMaxNesting * 10), true},
      {Repeated("<b>", kMaxPageTags + 1), false},
      {Repeated("<", 10) + "table", true},  // no tag at all
  };
  for (const auto& c : cases) {
    // The message is cut to 60 characters because the generated pages can be very long.
    EXPECT_EQ(PageWithinBounds(c.page), c.within) << c.page.substr(0, 60);
  }
}

TEST(HexDumpTest, OffsetBytesAndPrintableText) {
  // The length 9 is passed because the bytes hold a NUL; without it the string would end after
  // "GIF89a". The expected line has a wider gap after the eighth byte, is padded so that the text
  // column stays in place, and shows the three unprintable bytes as dots.
  EXPECT_EQ(HexDump(std::string("GIF89a\0\x01\xff", 9)),
            "00000000  47 49 46 38 39 61 00 01  ff                       |GIF89a...|\n");
  // 33 bytes make lines of 16, 16 and 1, so there are three newlines and the second line starts at
  // offset 0x10.
  const std::string lines = HexDump(std::string(33, 'A'));
  EXPECT_EQ(lines.substr(lines.find('\n') + 1, 8), "00000010");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3);
  EXPECT_EQ(HexDump(""), "");
}

TEST(PreparePageTest, LinksLeadIntoTheCacheOrSayTheyAreNot) {
  std::vector<RecordRow> rows(3);
  rows[0] = Row("text/html", "A.HTM");
  // Only this row gets a url, because it is passed on as the page's address. The other rows have
  // just a key, so the links are found by key.
  rows[0].url = "http://site.example/a/index.htm";
  rows[0].key = "http://site.example/a/index.htm";
  rows[1] = Row("image/gif", "B.GIF");
  rows[1].key = "http://site.example/b/logo.gif";
  rows[2] = Row("text/html", "C.HTM");
  rows[2].key = "http://site.example/a/stale.htm";
  rows[2].stale = true;  // never a link's target
  const CacheAddresses addresses(rows);
  // The list already holds one entry, which takes number 0. The page's own missing links must
  // therefore be appended as u1 and u2, so that names given out earlier keep their meaning.
  std::vector<std::string> missing = {"earlier"};
  const PreparedPage page = PreparePage(
      "<HTML><HEAD><TITLE>Een  pagina</TITLE><BASE HREF=\"http://site.example/b/\"></HEAD>"
      "<BODY><IMG SRC=logo.gif><A HREF=\"../a/index.htm#boven\">terug</A>"
      "<A HREF=\"../a/stale.htm\">oud</A><A HREF=elders.htm>elders</A></BODY></HTML>",
      rows[0].url, addresses, &missing);
  EXPECT_EQ(page.title, "Een pagina");
  EXPECT_NE(page.bytes.find("SRC=\"c1\""), std::string::npos) << page.bytes;
  // The fragment is no part of the lookup, but must survive behind the new name.
  EXPECT_NE(page.bytes.find("HREF=\"c0#boven\""), std::string::npos) << page.bytes;
  EXPECT_NE(page.bytes.find("HREF=\"u1\""), std::string::npos) << page.bytes;
  EXPECT_NE(page.bytes.find("HREF=\"u2\""), std::string::npos) << page.bytes;
  // Missing addresses are kept in full, resolved against BASE, in the order in which the page
  // names them.
  EXPECT_EQ(missing, (std::vector<std::string>{"earlier", "http://site.example/a/stale.htm",
                                               "http://site.example/b/elders.htm"}));

  // A name is valid only as "c" or "u" followed by digits to its end. No digits, another letter, a
  // trailing character or a minus sign must all give no target; the zeros in those rows are not
  // compared.
  const struct {
    std::string name;
    bool parsed;
    bool in_cache;
    size_t number;
  } names[] = {{"c0", true, true, 0},   {"u12", true, false, 12}, {"c", false, false, 0},
               {"x1", false, false, 0}, {"c1x", false, false, 0}, {"c-1", false, false, 0}};
  for (const auto& n : names) {
    const std::optional<LinkTarget> target = ParseLinkName(n.name);
    ASSERT_EQ(target.has_value(), n.parsed) << n.name;
    if (target) {
      EXPECT_EQ(target->in_cache, n.in_cache) << n.name;
      EXPECT_EQ(target->number, n.number) << n.name;
    }
  }
}

// Gathers what a reading gives.
class Gathered final : public RowSink {
 public:
  // Takes over the batch and moves its rows out, so that rows holds them in the order of delivery.
  // That order matters: a TitleOf names its row by its index here.
  void OnRows(std::unique_ptr<RowBatch> batch) override {
    ++batches;
    for (RecordRow& row : *batch) rows.push_back(std::move(row));
  }
  void OnTitles(std::vector<TitleOf> found) override {
    for (TitleOf& title : found) titles.push_back(std::move(title));
  }
  void OnReadingTexts() override {}
  // Words stays null until this call, which is how a test can tell that none were delivered.
  void OnWords(std::unique_ptr<PageWords> found) override { words = std::move(found); }
  void OnProgress(uint64_t, uint64_t) override {}
  void OnDamage(const std::string& line) override { damage.push_back(line); }
  // With cancel_after at -1 the reading is never cancelled; at 0 it is cancelled at the first
  // question, and at n once n batches have come.
  bool Cancelled() override { return cancel_after >= 0 && batches >= cancel_after; }

  std::vector<RecordRow> rows;
  std::vector<TitleOf> titles;
  std::unique_ptr<PageWords> words;
  std::vector<std::string> damage;
  int batches = 0;
  int cancel_after = -1;
};

TEST(ReadRowsTest, EveryRecordThenTheTitlesOfThePages) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir temp;
  dbcache::UsedCacheOptions used;
  used.records = 500;
  // The linked site holds the welcome page whose title is looked for below.
  used.linked_site = true;
  std::string error;
  const std::optional<dbcache::UsedCacheSummary> summary =
      dbcache::WriteUsedCache(temp.path() + "/cache", used, &error);
  ASSERT_TRUE(summary) << error;
  Gathered gathered;
  const ReadResult result = ReadRows(PosixEnv(), temp.path() + "/cache", gathered);
  EXPECT_EQ(result.status, ReadStatus::kOk);
  EXPECT_EQ(result.live, summary->live.size());
  // At least one stale row is needed, as the row at index result.live is looked at below.
  EXPECT_GT(result.stale, 0u);
  ASSERT_EQ(gathered.rows.size(), result.live + result.stale);
  // Live first, in the index's order, then the stale ones.
  EXPECT_FALSE(gathered.rows[result.live - 1].stale);
  EXPECT_TRUE(gathered.rows[result.live].stale);
  // The loop would also pass over an empty list of titles; this flag makes sure that the one known
  // title did arrive.
  bool welcome = false;
  for (const TitleOf& title : gathered.titles) {
    // Stops the test before a wrong index is used on the rows.
    ASSERT_LT(title.row, gathered.rows.size());
    EXPECT_TRUE(gathered.rows[title.row].page);
    if (gathered.rows[title.row].url == "http://www.gids.example/gids/welkom.htm") {
      EXPECT_EQ(title.title, "Welkom in de gids");
      welcome = true;
    }
  }
  EXPECT_TRUE(welcome);

  Gathered cancelled;
  // Cancelled before the first batch, so the reading never gets as far as the titles.
  cancelled.cancel_after = 0;
  EXPECT_EQ(ReadRows(PosixEnv(), temp.path() + "/cache", cancelled).status, ReadStatus::kCancelled);
  EXPECT_TRUE(cancelled.titles.empty());
}

// A page of more tags than are read for its words, its title at the top:
// the table still shows that title.
TEST(ReadRowsTest, APageOfManyTagsHasItsTitle) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir temp;
  dbcache::UsedCacheOptions used;
  used.records = 60;
  std::string error;
  ASSERT_TRUE(dbcache::WriteUsedCache(temp.path() + "/cache", used, &error)) << error;
  Gathered first;
  ASSERT_EQ(ReadRows(PosixEnv(), temp.path() + "/cache", first).status, ReadStatus::kOk);
  // The page chosen has no content encoding and no charset, so the plain HTML written over its
  // file is read as it stands.
  const auto page = std::find_if(first.rows.begin(), first.rows.end(), [](const RecordRow& row) {
    return row.page && row.HasFile() && row.content_encoding.empty() && row.charset.empty();
  });
  ASSERT_NE(page, first.rows.end());
  std::string many = "<html><head><title>Lange  lijst</title></head><body><ul>";
  // Opening and closing tags together make 50,000 of these, after the title.
  for (size_t i = 0; i < 25000; ++i) many += "<li>regel</li>\n";
  WriteFile(page->file_path, many);

  Gathered gathered;
  ASSERT_EQ(ReadRows(PosixEnv(), temp.path() + "/cache", gathered).status, ReadStatus::kOk);
  // The row number from the first reading holds for the second, because only the page's file was
  // rewritten and the index still gives its rows in the same order.
  const size_t row = static_cast<size_t>(page - first.rows.begin());
  const auto title = std::find_if(gathered.titles.begin(), gathered.titles.end(),
                                  [row](const TitleOf& t) { return t.row == row; });
  ASSERT_NE(title, gathered.titles.end());
  EXPECT_EQ(title->title, "Lange lijst");
}

TEST(ReadRowsTest, NoCacheAndNoHashFileAndDamage) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir temp;
  dbcache::UsedCacheOptions used;
  used.records = 300;
  std::string error;
  ASSERT_TRUE(dbcache::WriteUsedCache(temp.path() + "/damaged", used, &error)) << error;
  // The 600 junk bytes start at half the file, far from its header. The file is thus still known
  // as a hash file and counts as damaged, while the text file already fails at its header.
  std::string index = ReadFile(temp.path() + "/damaged/fat.db");
  // A page in the middle overwritten with junk.
  for (size_t i = index.size() / 2; i < index.size() / 2 + 600; ++i) index[i] = '\xA5';
  WriteFile(temp.path() + "/damaged/fat.db", index);
  std::filesystem::create_directories(temp.path() + "/text");
  WriteFile(temp.path() + "/text/fat.db", "Dit is geen hash-bestand.\n");
  std::filesystem::create_directories(temp.path() + "/empty");

  // The folder "missing" is never made; it must give the same status as a folder without an index.
  const struct {
    std::string folder;
    ReadStatus status;
  } cases[] = {{"empty", ReadStatus::kNoIndex},
               {"missing", ReadStatus::kNoIndex},
               {"text", ReadStatus::kNotAHashFile},
               {"damaged", ReadStatus::kDamaged}};
  for (const auto& c : cases) {
    Gathered gathered;
    const ReadResult result = ReadRows(PosixEnv(), temp.path() + "/" + c.folder, gathered);
    EXPECT_EQ(result.status, c.status) << c.folder;
    // A file that is no hash file is damage too: its header.
    EXPECT_EQ(c.status == ReadStatus::kDamaged || c.status == ReadStatus::kNotAHashFile,
              !gathered.damage.empty())
        << c.folder;
    // Damage must not end the reading: of the 300 records, more than 100 still have to arrive.
    if (c.status == ReadStatus::kDamaged) {
      EXPECT_GT(gathered.rows.size(), 100u);
    }
  }
}

// The pages' words asked as the filter box asks them (the last word as the
// start of a word unless a space follows it), on the cache zevexport
// search's own tests use, against zevexport search of the same words: the
// same live rows in the same order, with the same titles and snippets.
TEST(PageWordsTest, TheRowsTitlesAndSnippetsOfZevexportSearch) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir temp;
  const std::string cache = temp.path() + "/cache";
  dbcache::UsedCacheOptions used;
  used.records = 300;
  used.seed = 24;
  used.linked_site = true;
  std::string error;
  ASSERT_TRUE(dbcache::WriteUsedCache(cache, used, &error)) << error;
  Gathered gathered;
  ASSERT_EQ(ReadRows(PosixEnv(), cache, gathered).status, ReadStatus::kOk);
  ASSERT_NE(gathered.words, nullptr);
  // Looking up a row without a title gives an empty string here, which matches the empty string
  // put in place of a null title from the JSON.
  std::map<size_t, std::string> titles;
  for (const TitleOf& title : gathered.titles) titles[title.row] = title.title;

  struct Query {
    std::string typed;               // into the filter box
    std::vector<std::string> words;  // given to zevexport search
  };
  const Query queries[] = {
      {"cafe ", {"cafe"}},
      {"CAF\xC3\x89 ", {"caf\xC3\xA9"}},
      {"Stra\xC3\x9F"
       "e ",
       {"strasse"}},
      {"welkom bier ", {"welkom", "bier"}},
      {"aero oresund joao naief ", {"\xC3\x86r\xC3\xB8", "\xC3\x98resund", "jo\xC3\xA3o", "naief"}},
      {"Z\xC3\xBCrich gr\xC3\xBCsse ", {"zurich", "grusse"}},
      {"creme brulee ",
       {"cr\xC3\xA8me",
        "br\xC3\xBBl\xC3\xA9"
        "e"}},
      {"zonder opmaak ", {"zonder", "opmaak"}},  // a text file
      {"gids ", {"gids"}},
      {"pagina voorbeeld ", {"pagina", "voorbeeld"}},
      {"voor beeld cel rij ", {"voor", "beeld", "cel", "rij"}},
      {"fietsenstal", {"fietsenstalling"}},  // an ALT text, still being typed
      {"aanhalingstek", {"aanhalingstekens"}},
      {"scriptwoord ", {"scriptwoord"}},  // only in a script: nowhere
      {"commentaarwoord ", {"commentaarwoord"}},
      {"celrij ", {"celrij"}},
  };
  using Found = std::tuple<std::string, std::string, std::string>;  // address, title, snippet
  for (const Query& query : queries) {
    SCOPED_TRACE(query.typed);
    std::vector<std::string> args = {"search", cache};
    args.insert(args.end(), query.words.begin(), query.words.end());
    args.insert(args.end(), {"--format", "json"});
    const exporter::RunResult run = exporter::RunZevexport(args);
    std::vector<Found> expected;
    for (const nlohmann::ordered_json& line : exporter::ParseJsonLines(run.out)) {
      expected.emplace_back(line["url"], line["title"].is_null() ? "" : line["title"],
                            line["snippet"]);
    }
    // The command ends with status 3 when nothing is found, so an empty result is told apart from
    // a failed run.
    EXPECT_EQ(run.status, expected.empty() ? 3 : 0) << run.err;

    // The text goes in as typed, trailing space included: "gids " asks for the whole word, while
    // "fietsenstal" is still a start and must find what the command finds for "fietsenstalling".
    const exporter::SearchWords search = exporter::SearchWords::Of(query.typed, true);
    const RowSet held = gathered.words->RowsHolding(search);
    // The loop below uses one index for both, so they must be equally long.
    ASSERT_EQ(held.size(), gathered.rows.size());
    std::vector<Found> found;
    for (size_t row = 0; row < held.size(); ++row) {
      const RecordRow& record = gathered.rows[row];
      // The held rows can include stale ones, which the command's result leaves out.
      if (!held[row] || record.stale) continue;
      // The record's address is in the ANSI code page and the JSON is UTF-8, so it is converted
      // before the two are compared.
      found.emplace_back(AnsiToUtf8(record.url), titles[row],
                         SnippetOf(PosixEnv(), record, search).text);
    }
    EXPECT_EQ(found, expected);
  }
}

// The words of many texts spilled in many runs and kept in many blocks:
// every word and every start of a word finds the rows a plain reading of
// each text finds, alone and with others.
TEST(PageWordsTest, SpilledRunsAndBlocksAnswerAsEveryTextReadWhole) {
  // Some syllables begin others, as "ka" does "kaas", so many words share a start. The accented
  // one makes the folding count too.
  const std::string syllables[] = {"a", "ka", "kaas", "mar", "kt", "st\xC3\xA9", "den", "o", "zz"};
  // A fixed seed, so that a failure can be repeated.
  std::mt19937 random(26);
  std::vector<std::string> vocabulary;
  for (int i = 0; i < 400; ++i) {
    std::string word;
    for (size_t n = 1 + random() % 3; n > 0; --n)
      word += syllables[random() % std::size(syllables)];
    vocabulary.push_back(word);
  }
  constexpr size_t kRows = 700;
  std::map<size_t, std::string> texts;  // rows without a text too
  // Steps of one or two rows leave gaps, and a count of 0 below gives a row whose text is empty.
  // Both kinds must be found by no word.
  for (size_t row = 0; row < kRows; row += 1 + random() % 2) {
    std::string& text = texts[row];
    for (size_t n = random() % 40; n > 0; --n)
      text += vocabulary[random() % vocabulary.size()] + ", ";
  }
  // The texts are added in shuffled order, so the answers may not depend on rows arriving in
  // ascending order.
  std::vector<size_t> order;
  for (const auto& [row, text] : texts) order.push_back(row);
  std::shuffle(order.begin(), order.end(), random);
  // Very little memory and merging two at a time force many spills and repeated merging from this
  // small set of texts.
  PageWordsBuilder builder({.memory = 1024, .merge_ways = 2});
  for (const size_t row : order) ASSERT_TRUE(builder.Add(row, texts[row]));
  // The total is passed because some rows were never added, yet the answer must have a place for
  // each of the 700.
  std::unique_ptr<PageWords> words = builder.Finish(kRows);
  ASSERT_NE(words, nullptr);

  // The reference answer: the set of folded words of each text, searched without any index.
  std::map<size_t, std::set<std::string>> folded;
  for (const auto& [row, text] : texts) {
    for (std::string& word : exporter::FoldedWords(text)) folded[row].insert(std::move(word));
  }
  // Edge cases: nothing typed, "0" that sorts before every word, and "zzzzzz", the last word the
  // syllables can make. "STE" and the accented form must fold to the same word.
  std::vector<std::string> typed = {"", "0", "zzzzzz", "a", "k", "st\xC3\xA9", "STE", "mark"};
  // Each word is asked whole, as a start of 1 byte up to its full length, and as a start behind
  // another whole word. The cut counts bytes and may fall inside the two-byte letter; both sides
  // get their words from the same SearchWords, so they still compare.
  for (const std::string& word : vocabulary) {
    typed.push_back(word + " ");
    typed.push_back(word.substr(0, 1 + random() % word.size()));
    typed.push_back(vocabulary[random() % vocabulary.size()] + " " + word);
  }
  for (const std::string& text : typed) {
    SCOPED_TRACE(text);
    const exporter::SearchWords search = exporter::SearchWords::Of(text, true);
    RowSet expected(kRows, false);
    // A search without words finds no row, rather than all of them.
    for (size_t row = 0; row < kRows && !search.words.empty(); ++row) {
      // For a row without a text this makes an empty set, in which no word is found, so the row
      // ends up false.
      const std::set<std::string>& held = folded[row];
      expected[row] = true;
      for (size_t i = 0; i < search.words.size(); ++i) {
        const std::string& want = search.words[i];
        // Only the last word may match as a start; the words before it must match whole, and a row
        // must hold all of them.
        const bool prefix = search.last_is_prefix && i + 1 == search.words.size();
        expected[row] =
            expected[row] && std::any_of(held.begin(), held.end(), [&](const std::string& w) {
              return prefix ? w.starts_with(want) : w == want;
            });
      }
    }
    EXPECT_EQ(words->RowsHolding(search), expected);
  }
}

}  // namespace
}  // namespace zevro::viewer
