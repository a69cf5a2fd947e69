// The line that ends zevexport mirror and warc on a terminal: what was read,
// what was made and where, counted here from what the writer stored and
// what the run left on disk. Nothing with --quiet (not even the progress),
// and nothing when standard error is no terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "platform/ascii_case.h"
#include "tests/exporter/zevexport_fixture.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tools/dbcache/used_cache.h"

namespace zevro::archive {
namespace {

namespace fs = std::filesystem;
using exporter::RunResult;

// The stored content type decides when there is one, so an entry of type image/gif named x.html is
// no page, while "text/html" with parameters after it is. Only without a type does the name count,
// in any case of letters: INDEX.HTM is a page, and an entry with neither type nor name is not.
bool IsPage(const dbcache::CacheEntry& entry) {
  if (entry.content_type) return entry.content_type->starts_with("text/html");
  const std::string name = AsciiLowered(entry.local_name.value_or(""));
  return name.ends_with(".htm") || name.ends_with(".html");
}

// Only 1 takes the singular: 1 gives "1 copy", 0 gives "0 copies".
std::string Plural(size_t n, const std::string& one, const std::string& more) {
  return std::to_string(n) + " " + (n == 1 ? one : more);
}

class ArchiveSummaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEVRO_SKIP_WITHOUT_DB185();
    dbcache::UsedCacheOptions options;
    options.records = 80;
    options.linked_site = true;
    std::string error;
    auto summary = dbcache::WriteUsedCache(cache_, options, &error);
    ASSERT_TRUE(summary) << error;
    for (const dbcache::LiveRecord& live : summary->live) {
      ++records_;
      // A record without a cached file counts as a record only, never as a copy, a response or a
      // page.
      if (live.file_name.empty()) continue;
      ++files_;
      pages_ += IsPage(live.entry);
    }
    // Without a page, or with a file for every record, a summary that mixed up its counts could
    // still match the expected line.
    ASSERT_GT(pages_, 0u);
    ASSERT_LT(files_, records_);
  }

  TempDir dir_{"zevexport-summary-"};
  // Initialised from dir_, so it must stay declared after it.
  const std::string cache_ = dir_.path() + "/cache";
  size_t records_ = 0;
  size_t files_ = 0;  // records with a cached file
  size_t pages_ = 0;  // of those, pages
};

TEST_F(ArchiveSummaryTest, OneLineAtTheEndOnATerminal) {
  const std::string mirror = dir_.path() + "/spiegel";
  const std::string warc = dir_.path() + "/cache.warc.gz";
  const std::string mirror_line = "zevexport: " + Plural(records_, "record", "records") + ", " +
                                  Plural(files_, "copy", "copies") + ", " +
                                  Plural(pages_, "page rewritten", "pages rewritten") +
                                  ", 0 damaged pages; the mirror: " + mirror + "/index.html";
  const std::string warc_line = "zevexport: " + Plural(records_, "record", "records") + ", " +
                                Plural(files_, "response", "responses") +
                                ", 0 damaged pages; the WARC file: " + warc;
  struct Case {
    std::vector<std::string> args;
    std::string last_line;
  } cases[] = {
      {{"mirror", cache_, mirror}, mirror_line},
      {{"warc", cache_, warc}, warc_line},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const RunResult watched = exporter::RunZevexportOnTerminal(c.args);
    EXPECT_EQ(watched.status, 0);
    const std::vector<std::string> shown = exporter::ShownLines(watched.err);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), c.last_line);
    EXPECT_TRUE(watched.err.ends_with("\n")) << watched.err;
    // What the line tells is there.
    EXPECT_TRUE(fs::exists(c.last_line.substr(c.last_line.rfind(' ') + 1)));

    // This run and the piped one below name the same output as the first, so they also require
    // that a run over its own earlier result succeeds.
    std::vector<std::string> quiet = c.args;
    quiet.push_back("--quiet");
    const RunResult silent = exporter::RunZevexportOnTerminal(quiet);
    EXPECT_EQ(silent.status, 0);
    EXPECT_EQ(silent.err, "");
    const RunResult piped = exporter::RunZevexport(c.args);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
  }
  // The copies counted are those on disk.
  size_t copies = 0;
  // Only the site folder is walked, which leaves out the index.html at the top of the mirror. The
  // mirror has been made three times by now, so a stray file left by a repeat would show here too.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(mirror + "/site")) {
    copies += entry.is_regular_file();
  }
  EXPECT_EQ(copies, files_);
}

TEST_F(ArchiveSummaryTest, DamagedPagesAreThoseTheDamageLinesName) {
  const std::string index = ReadFile(cache_ + "/fat.db");
  // Half of the index is cut off once, before the loop, so both commands read the same damaged
  // cache.
  WriteFile(cache_ + "/fat.db", index.substr(0, index.size() / 2));
  for (const char* command : {"mirror", "warc"}) {
    SCOPED_TRACE(command);
    const std::string out = dir_.path() + "/" + command + ".out";
    const RunResult watched = exporter::RunZevexportOnTerminal({command, cache_, out});
    EXPECT_EQ(watched.status, 2);
    // The pages named, and the header (the file's first page) when a line
    // names it.
    std::set<std::string> pages;
    // Group 1 holds just "page 12" or "header", without the description of the damage that follows
    // it.
    const std::regex damaged("^zevexport: " + cache_ + "/fat.db: (page [0-9]+|header)\\b");
    std::smatch match;
    const std::vector<std::string> shown = exporter::ShownLines(watched.err);
    for (const std::string& line : shown) {
      // The set counts a page once however many lines name it: lines for page 3, page 3 and the
      // header give 2, hence ", 2 damaged pages; the ".
      if (std::regex_search(line, match, damaged)) pages.insert(match[1]);
    }
    // With no damage line matched, the text sought below would be ", 0 damaged pages", and a run
    // that reported no damage could pass.
    ASSERT_FALSE(pages.empty()) << watched.err;
    const std::string told =
        ", " + Plural(pages.size(), "damaged page", "damaged pages") + "; the ";
    // Only this part of the line is compared, since it reads the same for both commands and the
    // other counts depend on what could still be read.
    EXPECT_NE(shown.back().find(told), std::string::npos) << shown.back();
  }
}

}  // namespace
}  // namespace zevro::archive
