/*
 * Prepares input for the archive tests and takes the results apart again. Cache records, generated
 * in bulk or written out by hand as hostile cases, go into a fat.db database, with cached files
 * beside it. In the other direction a report page is parsed row by row into plain strings, its
 * character references undone, so that they can be compared with the addresses put in. Node
 * scripts are first copied next to the installed npm packages and then run there. HostileRecords
 * only returns a list; nothing reaches the disk until WriteCache is given it.
 */
#include "tests/exporter/archive/archive_fixture.h"

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/program_dir.h"
#include "tests/support/program_run.h"
#include "tools/cachegen/cache_builder.h"
#include "tools/dbcache/db185.h"

namespace zevro::archive {
namespace {

namespace fs = std::filesystem;

// The start of an offline Chromium that the browser scripts import.
constexpr const char* kOfflineChromium = "offline_chromium.mjs";
using namespace std::string_literals;

// Returns the raw inner markup of the next table cell at or after *at and moves *at past its
// closing tag, so repeated calls walk the row from left to right. With no cell left it returns an
// empty string and leaves *at alone.
std::string Cell(const std::string& row, size_t* at) {
  const size_t open = row.find("<td", *at);
  if (open == std::string::npos) return {};
  const size_t start = row.find('>', open) + 1;
  const size_t end = row.find("</td>", start);
  *at = end + 5;
  return row.substr(start, end - start);
}

dbcache::CacheEntry Entry(const std::string& url, const std::string& type, uint64_t number,
                          const std::string& extension) {
  dbcache::CacheEntry entry;
  entry.url = url;
  entry.content_type = type;
  entry.local_name = cachegen::MakeLocalName(number, extension);
  // Visits lie one hour apart by number, so record 1 gets 870003600 and record 2 gets 870007200;
  // no two records of one list share a visit time.
  entry.last_accessed = 870000000 + static_cast<int32_t>(number) * 3600;
  entry.last_modified = 860000000;
  return entry;
}

}  // namespace

// Works in a single pass: a decoded character goes to the output and is not looked at again, so
// "&amp;lt;" becomes "&lt;" and not "<". A reference outside the table is copied unchanged.
std::string DecodeReferences(const std::string& text) {
  static const std::pair<const char*, const char*> kReferences[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [reference, character] : kReferences) {
      if (text.compare(i, std::strlen(reference), reference) == 0) {
        out += character;
        i += std::strlen(reference);
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

std::string DecodePercent(const std::string& href) {
  std::string out;
  for (size_t i = 0; i < href.size(); ++i) {
    // Both digits must be present, so "%41" becomes "A" while "%4" at the end stays as it is.
    // Decoded text is not decoded again: "%2541" gives "%41".
    if (href[i] == '%' && i + 2 < href.size() &&
        std::isxdigit(static_cast<unsigned char>(href[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(href[i + 2]))) {
      out += static_cast<char>(std::stoi(href.substr(i + 1, 2), nullptr, 16));
      // The loop's own step passes the third character of the escape.
      i += 2;
    } else {
      out += href[i];
    }
  }
  return out;
}

// A malformed row clears *ok but is still returned, and reading goes on, so a failing test can
// show what the report held. Without a table body the result is empty.
std::vector<ReportedRow> ReadReport(const std::string& path, bool* ok) {
  const std::string page = ReadFile(path);
  std::vector<ReportedRow> rows;
  *ok = true;
  const size_t body = page.find("<tbody>");
  const size_t body_end = page.find("</tbody>");
  if (body == std::string::npos || body_end == std::string::npos) {
    *ok = false;
    return rows;
  }
  // Neither pattern lets a "<" into the text or a quote into the href, so an address that reached
  // the page unescaped matches neither and clears *ok.
  static const std::regex kLink("^<a href=\"([^\"]*)\">([^<]*)</a>$");
  static const std::regex kText("^<span>([^<]*)</span>$");
  for (size_t at = page.find("<tr", body); at < body_end; at = page.find("<tr", at)) {
    const size_t end = page.find("</tr>", at);
    const std::string row = page.substr(at, end - at);
    // The closing tag does not contain the text searched for, so the next search finds the
    // following row.
    at = end;
    size_t cell = 0;
    ReportedRow reported;
    // The calls to Cell must stay in the order of the report's columns, since each takes whichever
    // cell comes next.
    reported.title = DecodeReferences(Cell(row, &cell));
    const std::string address = Cell(row, &cell);
    std::smatch match;
    if (std::regex_match(address, match, kLink)) {
      // Percent escapes are left in the href; DecodePercent is a separate step for the caller.
      reported.href = DecodeReferences(match[1]);
      reported.url = DecodeReferences(match[2]);
    } else if (std::regex_match(address, match, kText)) {
      // An address shown without a link leaves href empty, which tells the two kinds of row apart.
      reported.url = DecodeReferences(match[1]);
    } else {
      *ok = false;
    }
    reported.type = DecodeReferences(Cell(row, &cell));
    reported.size = Cell(row, &cell);
    reported.visited = Cell(row, &cell);
    reported.changed = Cell(row, &cell);
    reported.present = Cell(row, &cell);
    // This also catches a row with too few cells, whose last field is empty.
    if (reported.present != "ja" && reported.present != "nee") *ok = false;
    rows.push_back(std::move(reported));
  }
  return rows;
}

std::optional<dbcache::UsedCacheSummary> WriteLinkedCache(const std::string& directory,
                                                          uint64_t records, uint64_t seed,
                                                          std::string* error) {
  dbcache::UsedCacheOptions options;
  options.records = records;
  options.seed = seed;
  options.linked_site = true;
  return dbcache::WriteUsedCache(directory, options, error);
}

// Stops at the first record that fails; cached files written before that stay in the directory.
bool WriteCache(const std::string& directory, const std::vector<CacheRecordFile>& records,
                std::string* error) {
  fs::create_directories(directory);
  std::unique_ptr<dbcache::HashFile> file =
      dbcache::HashFile::Create(directory + "/fat.db", dbcache::HashOptions{}, error);
  if (file == nullptr) return false;
  for (const CacheRecordFile& record : records) {
    if (!file->Put(dbcache::EncodeKey(record.entry), dbcache::EncodeData(record.entry))) {
      *error = "the library refused " + record.entry.url;
      return false;
    }
    // A record without contents still gets its index entry, which gives a cache that lists a file
    // it does not have.
    if (record.file && record.entry.local_name) {
      WriteFile(directory + "/" + *record.entry.local_name, *record.file);
    }
  }
  // A failed close fails the whole call, even when every record was accepted.
  if (!file->Close()) {
    *error = "the library could not close the file";
    return false;
  }
  return true;
}

std::vector<CacheRecordFile> HostileRecords() {
  std::vector<CacheRecordFile> records;
  uint64_t number = 1;
  // The returned pointer is good only until the next add, which may make the vector move its
  // elements.
  auto add = [&](const std::string& url, const std::string& type, const std::string& extension,
                 std::optional<std::string> file) {
    records.push_back({Entry(url, type, number++, extension), std::move(file)});
    return &records.back().entry;
  };
  // Longer than the 255 bytes that common Linux file systems allow for one name.
  const std::string segment(500, 'a');
  // Ways out of the mirror.
  add("http://boos.example/../../../../etc/passwd", "text/plain", "TXT", "punt punt");
  add("http://boos.example/%2e%2e/%2E%2E/%2e%2e/ontsnapt.htm", "text/html", "HTM",
      "<title>ontsnapt</title>");
  add("http://boos.example/a\\..\\..\\..\\b.gif", "image/gif", "GIF", "schuine strepen");
  add("http://../../buiten/x.txt", "text/plain", "TXT", "als host");
  // The s suffix keeps the text after the NUL; without it the address would end there and equal
  // the next record's.
  add("http://boos.example/nul\0/../../../buiten/y"s, "text/plain", "TXT", "na een nul");
  add("http://boos.example/nul", "text/plain", "TXT", "zonder nul");
  add("http://boos.example/" + segment + "/" + segment + ".htm", "text/html", "HTM",
      "<title>lang</title>");
  add("http://" + segment + ".example/" + segment, "image/gif", "GIF", "lange host");
  add("http://boos.example/a\r\nb\tc\x01\x7F.gif", "image/gif", "GIF", "stuurtekens");
  add("", "text/plain", "TXT", "geen adres");
  add("http://", "text/plain", "TXT", "alleen een schema");
  // Names that clash.
  add("http://boos.example/Twee.gif", "image/gif", "GIF", "Twee");
  add("http://boos.example/twee.gif", "image/gif", "GIF", "twee");
  // Host names ignore case, so this is the same address as the one before, yet a different string.
  add("http://BOOS.example/twee.gif", "image/gif", "GIF", "TWEE");
  // As a file, "map" would stand where the next two addresses need a directory of that name.
  add("http://boos.example/map", "text/html", "HTM", "<title>map zonder streep</title>");
  add("http://boos.example/map/", "text/html", "HTM", "<title>map met streep</title>");
  add("http://boos.example/map/index.html", "text/html", "HTM", "<title>index</title>");
  add("http://boos.example/vraag?x=1", "text/plain", "TXT", "vraag");
  // Decoded, this path reads "vraag?x=1", the same text as the path and query before it.
  add("http://boos.example/vraag%3Fx=1", "text/plain", "TXT", "ontsnapt vraagteken");
  // Markup in what the report shows, and a page of javascript: links.
  add("http://boos.example/\"><script>alert('adres')</script>.htm",
      "text/html; charset=\"><script>alert('type')</script>", "HTM",
      "<title>&lt;/title&gt;&lt;script&gt;alert('titel')&lt;/script&gt;</title>");
  add("javascript:alert('record')", "text/html", "HTM", "<title>javascript</title>");
  // The three links cover double-quoted, single-quoted and unquoted attributes. The last one,
  // relative, leads to twee.gif, which is in this list.
  add("http://boos.example/js.htm", "text/html", "HTM",
      "<title>links</title><a href=\"javascript:alert(document.cookie)\">x</a>"
      "<a href='JavaScript:void(0)'>y</a><a href=twee.gif>z</a>");
  // Local names that name nothing to copy.
  dbcache::CacheEntry* outside = add("http://boos.example/buiten.txt", "text/plain", "TXT", {});
  // The record must stay without contents: WriteCache would otherwise follow this name and write
  // outside the cache directory.
  outside->local_name = "../buiten/geheim";
  dbcache::CacheEntry* link = add("http://boos.example/link.txt", "text/plain", "TXT", {});
  link->local_name = "M0LINK00.TXT";  // a link out of the cache, made by the test
  add("http://boos.example/weg.gif", "image/gif", "GIF", {});
  return records;
}

// Returns the directory that holds node_modules, not node_modules itself, and sets *why only when
// a package is absent.
std::optional<std::string> NodeModules(std::string* why) {
  const std::string dir = ZEVRO_NODE_PACKAGES;
  if (!fs::is_directory(dir + "/node_modules/warcio") ||
      !fs::is_directory(dir + "/node_modules/playwright-core")) {
    *why = "the npm packages are not in " + dir +
           " (the test NodePackages installs them: ctest -R NodePackages)";
    return std::nullopt;
  }
  return dir;
}

// Absent packages are reported through the err text of a run that never started, while a failing
// copy or rename throws.
ProgramRun RunNode(const std::string& script, const std::vector<std::string>& args) {
  std::string why;
  const std::optional<std::string> packages = NodeModules(&why);
  if (!packages) {
    ProgramRun run;
    run.err = why;
    return run;
  }
  // The script runs beside the packages, so that its imports find them,
  // with the browser's start that it imports; each is put there whole under
  // its name.
  for (const std::string& name : {script, std::string(kOfflineChromium)}) {
    const std::string placed = *packages + "/" + name;
    // The process id keeps tests running at the same time from writing to one temporary file.
    const std::string temporary = placed + "." + std::to_string(getpid()) + ".tmp";
    fs::copy_file(std::string(ZEVRO_ARCHIVE_TESTS_DIR) + "/" + name, temporary,
                  fs::copy_options::overwrite_existing);
    // A rename within one directory replaces the old file in one step, so another process
    // importing the script never sees half of it.
    fs::rename(temporary, placed);
  }
  const std::string placed = *packages + "/" + script;

  std::vector<std::string> words = {"node", placed};
  words.insert(words.end(), args.begin(), args.end());
  return RunProgram(std::move(words));
}

}  // namespace zevro::archive
