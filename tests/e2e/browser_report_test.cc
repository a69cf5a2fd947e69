// The report in a real browser: after a real scan of a small cache,
// "Draai &Netscape" starts a wrapper that runs headless Chromium on its one
// argument and keeps the page as Chromium built it. The page holds one link
// per reported entry with the URL as its href, and a URL with '"' and '<' in
// it is text, not markup.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/resources/resource_ids.h"
#include "tests/support/scan_fixture.h"
#include "tools/cachegen/cache_builder.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

// Chromium on the PATH, or Debian's place for it.
std::optional<std::string> FindChromium() {
  // An unset PATH counts as empty, which leaves only the fixed place added last. Candidates are
  // tried in order, so a chromium on the PATH wins over that one.
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  std::vector<std::string> candidates;
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty()) candidates.push_back(dir + "/chromium");
  }
  candidates.push_back("/usr/bin/chromium");
  for (const std::string& candidate : candidates) {
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// The page as serialised HTML, read back as far as the test needs: start
// tags with their attributes, end tags, and text, entities decoded.
struct Token {
  enum Kind { kStart, kEnd, kText } kind;
  std::string name;  // lower case
  // Keys are lower case and values already decoded. An attribute without '=' maps to an empty
  // string, and a repeated name keeps its last value.
  std::map<std::string, std::string> attributes;
  std::string text;
};

// One pass from left to right; decoded output is not looked at again, so "&amp;lt;" becomes "&lt;"
// and not "<". An '&' that starts no known entity is copied as it is, and decoding goes on with
// the next character.
std::string DecodeEntities(const std::string& s) {
  static const std::map<std::string, std::string> kNamed = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"nbsp", "\xC2\xA0"}};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t semicolon = s[i] == '&' ? s.find(';', i) : std::string::npos;
    if (semicolon != std::string::npos) {
      std::string name = s.substr(i + 1, semicolon - i - 1);
      if (auto named = kNamed.find(name); named != kNamed.end()) {
        out += named->second;
        i = semicolon + 1;
        continue;
      }
      // Decimal references of one to four digits: for "&#39;" the name is "#39", and the 39
      // becomes an apostrophe. The length limit keeps the number well within an int.
      if (name.size() > 1 && name[0] == '#' && name.size() < 6) {
        out += static_cast<char>(std::stoi(name.substr(1)));
        i = semicolon + 1;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

std::vector<Token> Tokenize(const std::string& html) {
  std::vector<Token> tokens;
  size_t i = 0;
  // Moves the caller's index past the word it reads. It returns an empty word, without moving,
  // when the index is not on a name character.
  auto lower_word = [&](size_t& at) {
    std::string word;
    while (at < html.size() && (std::isalnum(static_cast<unsigned char>(html[at])) ||
                                html[at] == '-' || html[at] == ':')) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(html[at++])));
    }
    return word;
  };
  while (i < html.size()) {
    // Only '<' before a letter or '/' opens a tag. "<!DOCTYPE html>" therefore comes out as text,
    // which does no harm here as it lies outside the links.
    bool is_tag = html[i] == '<' && i + 1 < html.size() &&
                  (std::isalpha(static_cast<unsigned char>(html[i + 1])) || html[i + 1] == '/');
    if (!is_tag) {
      // The search starts one past i, so a '<' that opens no tag is taken into the text and the
      // loop still advances.
      size_t next = html.find('<', i + 1);
      if (next == std::string::npos) next = html.size();
      tokens.push_back({Token::kText, "", {}, DecodeEntities(html.substr(i, next - i))});
      i = next;
      continue;
    }
    ++i;
    Token tag{Token::kStart, "", {}, ""};
    if (html[i] == '/') {
      tag.kind = Token::kEnd;
      ++i;
    }
    tag.name = lower_word(i);
    while (i < html.size() && html[i] != '>') {
      if (std::isspace(static_cast<unsigned char>(html[i])) || html[i] == '/') {
        ++i;
        continue;
      }
      std::string attribute = lower_word(i);
      // A stray character that can't begin a name is skipped; without this step the loop would
      // stay on it for ever.
      if (attribute.empty()) {
        ++i;
        continue;
      }
      std::string value;
      if (i < html.size() && html[i] == '=') {
        ++i;
        // Zero means an unquoted value, which ends at white space or '>'. A quoted one ends only
        // at the same quote, so a bare '<' or '>' inside an href does not cut the tag short.
        char quote = i < html.size() && (html[i] == '"' || html[i] == '\'') ? html[i++] : 0;
        while (i < html.size() &&
               (quote != 0
                    ? html[i] != quote
                    : !std::isspace(static_cast<unsigned char>(html[i])) && html[i] != '>')) {
          value += html[i++];
        }
        if (quote != 0 && i < html.size()) ++i;
      }
      // Decoding waits until the value has been cut out, so a "&quot;" inside it can't be taken
      // for the closing quote.
      tag.attributes[attribute] = DecodeEntities(value);
    }
    ++i;  // '>'
    tokens.push_back(std::move(tag));
  }
  return tokens;
}

struct Link {
  std::string href, text;
  bool operator==(const Link&) const = default;
};

// Lets a failed comparison print the links in readable form.
std::ostream& operator<<(std::ostream& out, const Link& link) {
  return out << "{href \"" << link.href << "\", text \"" << link.text << "\"}";
}

using BrowserReportTest = ScanTest;

TEST_F(BrowserReportTest, ChromiumShowsOneLinkPerEntryWithTheUrlsAsText) {
  std::optional<std::string> chromium = FindChromium();
  ASSERT_TRUE(chromium.has_value())
      << "chromium is not installed; it is needed for this test: apt-get install chromium "
         "(tools/install-deps.sh installs it)";

  // A small cache: four pages present, one whose file is gone.
  struct Page {
    const char* name;
    const char* type;
    const char* url;
    // Says whether the file is written to the cache. The entry goes into the index either way, and
    // the one without a file must not appear among the links.
    bool present;
  };
  const Page pages[] = {
      {"M0AAAAAA.HTM", "text/html", "http://example.org/een", true},
      {"M0BBBBBB.HTM", "text/html", "http://example.org/twee?a=1&b=2", true},
      {"M0CCCCCC.HTM", "text/html", "http://example.org/q\"<b>vet</b>", true},
      {"M0DDDDDD.HTM", "text/html", "http://example.org/weg", false},
      {"M0EEEEEE.GIF", "image/gif", "http://example.org/plaatje.gif", true},
  };
  CopyProgram(ZEVSCAN_PATH, "zevscan");
  const fs::path cache = dir_.MakeDirectory("cache");
  cachegen::CacheIndexWriter index(7);
  index.AddFiller(16);
  for (const Page& page : pages) {
    index.AddRecord({page.name, page.type, std::nullopt, page.url}, 5);
    if (page.present) dir_.Write(std::string("cache/") + page.name, "<html>inhoud</html>");
  }
  index.AddFiller(300);
  ASSERT_TRUE(index.Finish());
  dir_.Write("cache/fat.db", index.bytes());

  // The browser: a wrapper that keeps the DOM Chromium built for its one
  // argument, written aside and renamed so that it appears whole.
  const std::string out = dir_.dir() + "/dom.html";
  const std::string log = dir_.dir() + "/chromium.log";
  // Chromium refuses to run as root with its sandbox on, hence the test on id -u. $sandbox is left
  // unquoted so that an empty value gives no argument at all. The profile lies in the test's own
  // directory, apart from any the user has.
  const std::string browser = dir_.dir() + "/browser.sh";
  // clang-format off
  dir_.Write("browser.sh",
             "#!/bin/sh\n"
             "sandbox=\n"
             "if [ \"$(id -u)\" -eq 0 ]; then sandbox=--no-sandbox; fi\n"
             "'" + *chromium + "' --headless --disable-gpu --no-first-run"
             " --disable-background-networking --disable-component-update --disable-sync"
             " $sandbox --user-data-dir='" + dir_.dir() + "/profiel' --dump-dom \"file://$1\""
             " > '" + out + ".part' 2> '" + log + "'\n"
             "mv '" + out + ".part' '" + out + "'\n");
  // clang-format on
  ASSERT_EQ(chmod(browser.c_str(), 0755), 0);
  // A long temporary directory stops the test here, before the path is put in the configuration.
  ASSERT_LE(browser.size(), 80u);
  Configure(browser);

  TCacheWindow& window = StartWith(nullptr);
  bool scanned = false;
  // Set before the click, because the wait dialog runs during it and the result is checked
  // straight after. The end code is read only once the dialog has stopped running.
  WatchDialogs([&](TDialog& d) {
    scanned = PumpMessagesUntil([&] { return !d.IsRunning(); }, 120000) && EndCodeOf(d) == 1;
  });
  ASSERT_TRUE(ClickDlgItem(window, kStartScanButton));
  ASSERT_TRUE(scanned) << "the scan did not end by itself";
  ASSERT_TRUE(fs::exists(dir_.path() / "result.htm"));

  ASSERT_TRUE(ClickDlgItem(window, kRunBrowserButton));
  EXPECT_TRUE(boxes_.empty());
  // Waits for the name, not for content: the script's mv runs even if Chromium fails, and an empty
  // page then shows up as missing links below.
  ASSERT_TRUE(PumpMessagesUntil([&] { return fs::exists(out); }, 120000))
      << "Chromium wrote no page; its log:\n"
      << dir_.Read("chromium.log").value_or("(none)");

  std::vector<Token> tokens = Tokenize(dir_.Read("dom.html").value_or(""));
  std::vector<Link> links;
  std::vector<std::string> elements;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != Token::kStart) continue;
    elements.push_back(tokens[i].name);
    if (tokens[i].name != "a") continue;
    Link link{tokens[i].attributes["href"], ""};
    // Stops at the next "a" token, normally the closing tag, and joins the text of elements nested
    // in between. The outer loop still visits those elements, so they are counted too.
    for (size_t j = i + 1; j < tokens.size() && tokens[j].name != "a"; ++j) {
      if (tokens[j].kind == Token::kText) link.text += tokens[j].text;
    }
    // The page's own mail links are left out; any other unexpected link stays in and fails the
    // comparison.
    if (!link.href.starts_with("mailto:")) links.push_back(link);
  }
  const std::vector<Link> expected = {
      {"http://example.org/een", "example.org/een"},
      {"http://example.org/twee?a=1&b=2", "example.org/twee?a=1&b=2"},
      {"http://example.org/q\"<b>vet</b>", "example.org/q\"<b>vet</b>"},
      {"http://example.org/plaatje.gif", "example.org/plaatje.gif"},
  };
  // Order and number count as well: the links must follow the index, with /weg left out.
  EXPECT_EQ(links, expected);
  // The '<b>' of the URL made no element of the page.
  EXPECT_EQ(std::count(elements.begin(), elements.end(), "b"), 0);
  EXPECT_EQ(std::count(elements.begin(), elements.end(), "pre"), 1);
}

}  // namespace
}  // namespace zevro
