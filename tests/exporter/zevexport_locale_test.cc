// zevexport in the two languages of its messages, run as their users run
// it: LANG=C.UTF-8 (English) and LANG=nl_NL.UTF-8 (Dutch), with locales the
// test makes itself (tests/support/test_locales.h). Each message is in one
// language, with no word of the other; every line of standard error starts
// "zevexport: "; what is written to standard output (but for a help) and to
// every file is the same byte for byte in both; the catalogue is found from
// the build tree, from a portable install and from a package's layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/exporter/zevexport_fixture.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_locales.h"
#include "tests/support/tree_listing.h"
#include "tools/dbcache/used_cache.h"

namespace zevro::exporter {
namespace {

namespace fs = std::filesystem;

// Words that the texts of one language use and those of the other never.
const std::set<std::string> kEnglishOnly = {
    "the",   "and",     "not",     "cannot",      "does",       "with",     "from",      "found",
    "read",  "written", "file",    "pages",       "this",       "to",       "no",        "Usage",
    "usage", "Options", "options", "required",    "expected",   "argument", "following", "Run",
    "Print", "message", "exit",    "information", "subcommand", "command",  "copies",    "lies"};
const std::set<std::string> kDutchOnly = {
    "de",      "het",    "een",      "van",      "niet",    "en",     "wordt",
    "kan",     "geen",   "naar",     "bestand",  "gelezen", "pagina", "geschreven",
    "Gebruik", "Opties", "opdracht", "bewaarde", "kopieën", "ligt",   "worden"};

// The words of a message: runs of letters (with "_" and the letters of
// Dutch), once the names of options ("--format") and the paths of the
// test's own files are taken out.
std::set<std::string> WordsOf(std::string text, const std::string& test_dir) {
  for (size_t at; !test_dir.empty() && (at = text.find(test_dir)) != std::string::npos;) {
    text.erase(at, test_dir.size());
  }
  text = std::regex_replace(text, std::regex("--?[A-Za-z][A-Za-z0-9-]*"), " ");
  std::set<std::string> words;
  const std::regex word("([A-Za-z_]|\xC3[\x80-\xBF])+");
  for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it) {
    words.insert(it->str());
  }
  return words;
}

std::vector<std::string> Common(const std::set<std::string>& words,
                                const std::set<std::string>& foreign) {
  std::vector<std::string> found;
  for (const std::string& w : words) {
    if (foreign.count(w) != 0) found.push_back(w);
  }
  return found;
}

class ZevexportLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEVRO_SKIP_WITHOUT_DB185();
    ZEVRO_SKIP_WITHOUT_TEST_LOCALES();
    dbcache::UsedCacheOptions options;
    options.records = 60;
    options.linked_site = true;
    std::string error;
    ASSERT_TRUE(dbcache::WriteUsedCache(cache_, options, &error)) << error;
    // The same cache with its fat.db cut short: a damage line, and the
    // records before the cut.
    fs::copy(cache_, damaged_, fs::copy_options::recursive);
    const std::string index = ReadFile(cache_ + "/fat.db");
    WriteFile(damaged_ + "/fat.db", index.substr(0, index.size() / 2));
  }

  TempDir dir_{"zevexport-locale-"};
  const std::string cache_ = dir_.path() + "/cache";
  const std::string damaged_ = dir_.path() + "/damaged";
};

TEST_F(ZevexportLocaleTest, EachMessageInOneLanguage) {
  enum Where { kError, kHelp, kTerminal };  // the message on standard error, output, a terminal
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* english;  // a part of the message in each language
    const char* dutch;
    Where where = kError;
  };
  const std::string mirror = dir_.path() + "/spiegel";
  const Case cases[] = {
      {"the help", {"--help"}, 0, "Usage: zevexport COMMAND", "Gebruik: zevexport OPDRACHT", kHelp},
      {"the help of a command",
       {"list", "--help"},
       0,
       "Columns, in this order:",
       "Kolommen, in deze volgorde:",
       kHelp},
      {"an unknown command",
       {"lijst", cache_},
       64,
       "zevexport: unknown command: lijst\nzevexport: 'zevexport --help' tells more.\n",
       "zevexport: onbekende opdracht: lijst\nzevexport: 'zevexport --help' vertelt meer.\n"},
      {"a format that is none",
       {"list", cache_, "--format", "xml"},
       64,
       "zevexport: --format: xml is none of csv, json, tsv\n",
       "zevexport: --format: xml is geen van csv, json, tsv\n"},
      {"a missing argument",
       {"mirror", cache_},
       64,
       "zevexport: OUT_DIR is missing\nzevexport: 'zevexport mirror --help' tells more.\n",
       "zevexport: OUT_DIR ontbreekt\nzevexport: 'zevexport mirror --help' vertelt meer.\n"},
      {"no cache index",
       {"list", dir_.path() + "/nergens"},
       1,
       "No cache found!",
       "Geen Cache gevonden !"},
      {"a damage line",
       {"list", damaged_},
       2,
       "lies past the end of the file",
       "ligt voorbij het einde van het bestand"},
      {"the summary of a mirror",
       {"mirror", cache_, mirror},
       0,
       "copies, ",
       "kopieën, ",
       kTerminal},
      {"the summary of a WARC file",
       {"warc", damaged_, dir_.path() + "/cache.warc.gz"},
       2,
       "damaged pages; the WARC file: ",
       "beschadigde pagina's; het WARC-bestand: ",
       kTerminal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult runs[2];
    for (int dutch = 0; dutch < 2; ++dutch) {
      const std::string lang = dutch ? kDutchLocale : kEnglishLocale;
      SCOPED_TRACE(lang);
      runs[dutch] = c.where == kTerminal ? RunZevexportOnTerminal(c.args, lang)
                                         : RunZevexport(c.args, "", lang);
      const RunResult& run = runs[dutch];
      EXPECT_EQ(run.status, c.status) << run.err;
      const std::string& message = c.where == kHelp ? run.out : run.err;
      EXPECT_NE(message.find(dutch ? c.dutch : c.english), std::string::npos) << message;
      const std::set<std::string> words = WordsOf(message, dir_.path());
      EXPECT_EQ(Common(words, dutch ? kEnglishOnly : kDutchOnly), std::vector<std::string>{})
          << message;
      for (const std::string& line : ShownLines(run.err)) {
        EXPECT_TRUE(line.starts_with("zevexport: ")) << line;
      }
      if (c.where == kHelp) {
        EXPECT_EQ(run.err, "");
        for (const std::string& line : Lines(run.out)) {
          EXPECT_LE(std::regex_replace(line, std::regex("[\x80-\xBF]"), "").size(), 79u) << line;
        }
      }
    }
    if (c.where != kHelp) {
      EXPECT_EQ(runs[0].out, runs[1].out);
    }
  }
}

TEST_F(ZevexportLocaleTest, WhatIsWrittenIsTheSameInBothLanguages) {
  for (const std::string& cache : {cache_, damaged_}) {
    SCOPED_TRACE(cache);
    for (const char* format : {"csv", "json", "tsv"}) {
      const RunResult english =
          RunZevexport({"list", cache, "--format", format, "--stale"}, "", kEnglishLocale);
      const RunResult dutch =
          RunZevexport({"list", cache, "--format", format, "--stale"}, "", kDutchLocale);
      EXPECT_FALSE(english.out.empty()) << format;
      EXPECT_EQ(english.out, dutch.out) << format;
    }
    // A folder for each language; the WARC file has the same name in both
    // (its warcinfo record holds it).
    const std::string out[] = {dir_.path() + "/en", dir_.path() + "/nl"};
    const std::string mirrors[] = {out[0] + "/mirror", out[1] + "/mirror"};
    const std::string warcs[] = {out[0] + "/cache.warc.gz", out[1] + "/cache.warc.gz"};
    for (int dutch = 0; dutch < 2; ++dutch) {
      const std::string lang = dutch ? kDutchLocale : kEnglishLocale;
      fs::remove_all(out[dutch]);
      fs::create_directories(out[dutch]);
      RunZevexport({"mirror", cache, mirrors[dutch]}, "", lang);
      RunZevexport({"warc", cache, warcs[dutch], "--date", "2001-02-03T04:05:06Z"}, "", lang);
    }
    ASSERT_TRUE(fs::exists(mirrors[0] + "/index.html"));
    EXPECT_EQ(ChangedEntries(ListTree(mirrors[0]), ListTree(mirrors[1])),
              std::vector<std::string>{});
    const std::string warc = ReadFile(warcs[0]);
    EXPECT_FALSE(warc.empty());
    EXPECT_TRUE(warc == ReadFile(warcs[1]));
  }
}

// The catalogue beside the program wherever it is: in the build tree
// (bin/locale), in a portable install (DIR/locale) and in a package's
// layout (/usr/bin/zevexport with /usr/share/locale), never the system's.
TEST_F(ZevexportLocaleTest, CatalogueFoundWhereverTheProgramLies) {
  const fs::path built = ZEVEXPORT_PATH;
  const fs::path catalogue = built.parent_path() / "locale/nl/LC_MESSAGES/zevro.mo";
  ASSERT_TRUE(fs::exists(catalogue));
  const fs::path portable = dir_ / "portable dir";
  const ProgramRun install = RunProgram(
      {ZEVRO_CMAKE_COMMAND, "--install", ZEVRO_BUILD_DIR, "--prefix", portable.string()});
  ASSERT_EQ(install.status, 0) << install.err;
  const fs::path package = dir_ / "root/usr";
  fs::create_directories(package / "bin");
  fs::create_directories(package / "share/locale/nl/LC_MESSAGES");
  fs::copy_file(built, package / "bin/zevexport");
  fs::copy_file(catalogue, package / "share/locale/nl/LC_MESSAGES/zevro.mo");
  const std::string dutch = "zevexport: Geen Cache gevonden ! " + dir_.path() +
                            "/nergens/fat.db is er niet of kan "
                            "niet worden gelezen.\n";
  for (const fs::path& program : {built, portable / "zevexport", package / "bin/zevexport"}) {
    SCOPED_TRACE(program.string());
    const ProgramRun run =
        RunProgram(InLocale(kDutchLocale, {program.string(), "list", dir_.path() + "/nergens"}));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, dutch);
  }
}

}  // namespace
}  // namespace zevro::exporter
