// The mirror of a real-library cache in headless Chromium from disk with the
// network off (mirror_in_browser.mjs says what is checked there).
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/ansi.h"
#include "tests/exporter/archive/archive_fixture.h"
#include "tests/exporter/search_reference.h"
#include "tests/exporter/zevexport_fixture.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tools/dbcache/used_cache.h"

namespace zevro::archive {
namespace {

// Runs zevexport's mirror on caches written through the real library and has Chromium judge the
// result. In each test the path is the same: write a cache below a TempDir, mirror it in a
// separate process, then pass the mirror's folder to a node script whose exit status and output
// decide the outcome. What the browser should find is worked out here, from the records written or
// the cached files, and not from the mirror. The tests share no state, and each skips early when
// the library or the npm packages are absent.
TEST(MirrorInBrowserTest, TheReportAndTheCopiesWorkFromDisk) {
  ZEVRO_SKIP_WITHOUT_DB185();
  std::string why;
  // Must come before RunNode, which reports missing packages as status -1 and would turn a skip
  // into a failure.
  if (!NodeModules(&why)) GTEST_SKIP() << why;
  TempDir dir;
  std::string error;
  const auto summary = WriteLinkedCache(dir.path() + "/cache", 150, 3, &error);
  ASSERT_TRUE(summary) << error;
  const exporter::RunResult run =
      exporter::RunZevexport({"mirror", dir.path() + "/cache", dir.path() + "/spiegel"});
  ASSERT_EQ(run.status, 0) << run.err;
  const ProgramRun browser = RunNode(
      "mirror_in_browser.mjs", {dir.path() + "/spiegel", std::to_string(summary->live.size())});
  EXPECT_EQ(browser.status, 0) << browser.out << browser.err;
}

// The search of the report (search_in_browser.mjs says what is checked
// there), each search against a reading of the cached files of the test's
// own: enough pages that some searches find more than a batch of rows.
TEST(MirrorInBrowserTest, TheReportFindsThePagesThatHoldTheWordsTyped) {
  ZEVRO_SKIP_WITHOUT_DB185();
  std::string why;
  if (!NodeModules(&why)) GTEST_SKIP() << why;
  TempDir dir;
  std::string error;
  const std::string cache = dir.path() + "/cache";
  const auto summary = WriteLinkedCache(cache, 600, 24, &error);
  ASSERT_TRUE(summary) << error;
  const exporter::RunResult run =
      exporter::RunZevexport({"mirror", cache, dir.path() + "/spiegel"});
  ASSERT_EQ(run.status, 0) << run.err;

  // Each page is read once and kept, so that every search below reuses the same reading.
  struct Read {
    std::string url;  // UTF-8
    exporter::ReferencePage page;
  };
  std::vector<Read> pages;
  for (const dbcache::LiveRecord& live : summary->live) {
    const std::string type = live.entry.content_type.value_or("");
    // The type is compared whole, so a record with a parameter after text/html would be left out,
    // as is one without a cached file.
    if (live.file_name.empty() || (type != "text/html" && type != "text/plain")) continue;
    // The address is converted because the JSON library throws when it dumps a string that is not
    // valid UTF-8, such as a lone ANSI é.
    pages.push_back({AnsiToUtf8(live.entry.url),
                     exporter::ReferenceRead(ReadFile(cache + "/" + live.file_name),
                                             type == "text/html", live.entry.charset.value_or(""),
                                             live.entry.content_encoding.value_or(""))});
  }
  struct Case {
    // Must be in lower case, since only the address is lowered before the comparison; an empty
    // filter is found at position 0 and keeps every page.
    const char* filter;
    const char* typed;
  };
  const Case cases[] = {
      {"", "cafe"},         {"", "CAFÉ amster"},
      {"", "welkom bier "}, {"", "Straße"},
      {"", "oeuvre sk"},    {"", "zurich gr"},
      {"", "creme brul"},   {"", "pagina voorbeeld"},
      {"", "scriptwoord "}, {"gids.example", "gids"},
  };
  nlohmann::json all = {{"rows", summary->live.size()}, {"cases", nlohmann::json::array()}};
  size_t most = 0;
  for (const Case& c : cases) {
    const std::string typed = c.typed;
    // A space at the end marks the last word as finished: "welkom bier " gives false, while
    // "zurich gr" gives true and leaves "gr" open as the start of a word.
    const bool prefix = !typed.ends_with(" ");
    const std::vector<std::string> words = exporter::ReferenceWords(typed);
    // Made an array explicitly, so that a search without matches is written as [] and not as null.
    nlohmann::json urls = nlohmann::json::array();
    for (const Read& read : pages) {
      std::string lowered = read.url;
      // Lowers A to Z only ('A' 65 becomes 'a' 97), which leaves the bytes of multi-byte UTF-8
      // characters whole.
      std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                     [](char b) { return static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b); });
      if (lowered.find(c.filter) == std::string::npos) continue;
      if (exporter::ReferenceHolds(read.page, words, prefix)) urls.push_back(read.url);
    }
    most = std::max(most, urls.size());
    all["cases"].push_back({{"filter", c.filter},
                            {"typed", typed},
                            {"words", words},
                            {"prefix", prefix},
                            {"urls", urls}});
  }
  // Guards the test data: with fewer matches the browser would pass without ever needing a second
  // batch.
  ASSERT_GT(most, 200u);  // more than a batch
  WriteFile(dir.path() + "/cases.json", all.dump());
  const ProgramRun browser =
      RunNode("search_in_browser.mjs", {dir.path() + "/spiegel", dir.path() + "/cases.json"});
  EXPECT_EQ(browser.status, 0) << browser.out << browser.err;
}

// The visit chart laid out by Chromium (mirror_in_browser.mjs --charts):
// its texts overlap neither one another nor the bars and lie inside the
// picture, however few the days, and it names the first and the last.
TEST(MirrorInBrowserTest, TheVisitChartsTextsNeverOverlap) {
  ZEVRO_SKIP_WITHOUT_DB185();
  std::string why;
  if (!NodeModules(&why)) GTEST_SKIP() << why;
  constexpr int32_t kHour = 3600;
  constexpr int32_t kDay = 24 * kHour;
  constexpr int32_t kMonday = 857347200;  // 1997-03-03T00:00:00Z
  struct Case {
    const char* name;
    std::vector<int32_t> visits;
    std::vector<std::string> labels;  // among the chart's texts
  };
  // The later visits fall whole weeks after the Monday where a label depends on them: 70 days is
  // ten weeks, giving 1997-05-12, and 364 days is 52 weeks, giving 1998-03-02.
  const Case cases[] = {
      {"all on one day",
       {kMonday + 9 * kHour, kMonday + 10 * kHour, kMonday + 23 * kHour},
       {"1997-03-03", "3", "0"}},
      {"two days", {kMonday, kMonday + kDay + kHour}, {"1997-03-03", "1997-03-04"}},
      {"eleven weeks",
       {kMonday, kMonday + 70 * kDay},
       {"week van 1997-03-03", "week van 1997-05-12"}},
      {"a year",
       {kMonday, kMonday + 200 * kDay, kMonday + 364 * kDay},
       {"week van 1997-03-03", "week van 1998-03-02"}},
  };
  TempDir dir;
  std::vector<std::string> args = {"--charts"};
  for (const Case& c : cases) {
    std::vector<CacheRecordFile> records;
    for (const int32_t visit : c.visits) {
      dbcache::CacheEntry entry;
      // The count of records so far serves as the index, giving 0.htm with M0DAG000.HTM, then
      // 1.htm with M0DAG001.HTM. Addresses and local names stay distinct, and the names keep eight
      // characters up to ten visits.
      entry.url = "http://www.dag.example/" + std::to_string(records.size()) + ".htm";
      entry.content_type = "text/html";
      entry.local_name = "M0DAG00" + std::to_string(records.size()) + ".HTM";
      entry.last_accessed = visit;
      records.push_back({entry, "<title>bezocht</title>"});
    }
    const std::string cache = dir.path() + "/" + c.name;
    std::string error;
    ASSERT_TRUE(WriteCache(cache, records, &error)) << error;
    const exporter::RunResult run = exporter::RunZevexport({"mirror", cache, cache + "-spiegel"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The mirrors are added in the order of the cases, which the loop over the output lines relies
    // on.
    args.push_back(cache + "-spiegel");
  }
  const ProgramRun browser = RunNode("mirror_in_browser.mjs", args);
  ASSERT_EQ(browser.status, 0) << browser.out << browser.err;
  const std::vector<std::string> lines = exporter::Lines(browser.out);
  // One line per mirror; this must hold before the loop, which uses the line's index to pick its
  // case.
  ASSERT_EQ(lines.size(), std::size(cases)) << browser.out;
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::vector<std::string> texts = nlohmann::json::parse(lines[i]);
    for (const std::string& label : cases[i].labels) {
      // A label must equal a whole text, so "week van 1997-03-03" does not satisfy "1997-03-03"
      // and a chart by week cannot pass for one by day.
      EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end())
          << label << " in " << lines[i];
    }
  }
}

}  // namespace
}  // namespace zevro::archive
