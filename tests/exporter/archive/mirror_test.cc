// zevexport mirror on caches the real library wrote, on a hostile cache and
// on outputs that cannot be written, read back as a user finds them: the
// report, the copies, and the links of the copied pages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "platform/ansi.h"
#include "tests/exporter/archive/archive_fixture.h"
#include "tests/exporter/zevexport_fixture.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/gzip_members.h"
#include "tests/support/program_dir.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_listing.h"
#include "tools/dbcache/linked_site.h"
#include "tools/dbcache/used_cache.h"

namespace zevro::archive {
namespace {

namespace fs = std::filesystem;
using exporter::RunResult;
using exporter::RunZevexport;

constexpr const char* kSite = "http://www.gids.example/";

class RealCacheMirrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEVRO_SKIP_WITHOUT_DB185();
    std::string error;
    auto summary = WriteLinkedCache(cache_, 400, 14, &error);
    ASSERT_TRUE(summary) << error;
    summary_ = std::move(*summary);
    const RunResult run = RunZevexport({"mirror", cache_, out_});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    bool ok = false;
    rows_ = ReadReport(out_ + "/index.html", &ok);
    ASSERT_TRUE(ok);
    for (const ReportedRow& row : rows_) by_url_[row.url] = &row;
  }

  // The copy of `url` as the report links to it.
  fs::path CopyOf(const std::string& url) const {
    const auto found = by_url_.find(AnsiToUtf8(url));
    if (found == by_url_.end() || found->second->href.empty()) return {};
    return (fs::path(out_) / DecodePercent(found->second->href)).lexically_normal();
  }

  const dbcache::LiveRecord* Live(const std::string& url) const {
    for (const dbcache::LiveRecord& live : summary_.live) {
      if (live.entry.url == url) return &live;
    }
    return nullptr;
  }

  TempDir dir_;
  std::string cache_ = dir_.path() + "/cache";
  std::string out_ = dir_.path() + "/spiegel";
  dbcache::UsedCacheSummary summary_;
  std::vector<ReportedRow> rows_;
  std::map<std::string, const ReportedRow*> by_url_;
};

TEST_F(RealCacheMirrorTest, EveryCachedFileHasItsCopyAndTheReportARowPerRecord) {
  ASSERT_EQ(rows_.size(), summary_.live.size());
  ASSERT_EQ(by_url_.size(), summary_.live.size());
  std::set<fs::path> copies;
  size_t pages = 0;
  size_t encoded = 0;
  for (const dbcache::LiveRecord& live : summary_.live) {
    SCOPED_TRACE(live.entry.url);
    const ReportedRow& row = *by_url_.at(AnsiToUtf8(live.entry.url));
    EXPECT_EQ(row.type, AnsiToUtf8(live.entry.content_type.value_or("")));
    EXPECT_EQ(row.size, std::to_string(live.entry.content_length));
    EXPECT_EQ(row.visited.substr(0, 10), exporter::UtcText(live.entry.last_accessed).substr(0, 10));
    EXPECT_EQ(row.present, live.file_name.empty() ? "nee" : "ja");
    const fs::path copy = CopyOf(live.entry.url);
    if (live.file_name.empty()) {
      EXPECT_TRUE(copy.empty());
      continue;
    }
    ASSERT_FALSE(copy.empty());
    EXPECT_TRUE(copy.string().starts_with(out_ + "/site/")) << copy;
    EXPECT_TRUE(copies.insert(copy).second) << copy;
    const std::string cached = ReadFile(cache_ + "/" + live.file_name);
    if (live.entry.url.starts_with(kSite)) continue;  // pages with links: below
    // The other pages hold no links; every copy is the cached file, its
    // body decoded when the server sent it compressed.
    if (live.entry.content_encoding) {
      ++encoded;
      bool whole = false;
      const std::vector<GzipMember> members = ReadGzipMembers(cached, &whole);
      ASSERT_TRUE(whole && members.size() == 1);
      EXPECT_EQ(ReadFile(copy), members[0].bytes);
    } else {
      EXPECT_EQ(ReadFile(copy), cached);
    }
    if (live.entry.content_type == "text/html") {
      ++pages;
      EXPECT_EQ(row.title, "Pagina " + live.entry.local_name->substr(0, 8));
    }
  }
  EXPECT_GT(pages, 50u);
  EXPECT_GT(encoded, 0u);
  // The summary above the table counts the records and the copies.
  EXPECT_NE(ReadFile(out_ + "/index.html")
                .find(": " + std::to_string(summary_.live.size()) + " records, " +
                      std::to_string(copies.size()) + " bewaarde bestanden in de spiegel"),
            std::string::npos);
  // A page's copy opens as HTML from disk: its name ends in .htm or .html.
  for (const fs::path& copy : copies) {
    EXPECT_EQ(copy.string().find("/."), std::string::npos) << copy;
  }
  // The same cache mirrored again gives the same tree.
  const TreeListing first = ListTree(out_);
  const RunResult again = RunZevexport({"mirror", cache_, out_});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ListTree(out_), first);
}

// The links of the site's pages: each address, as written in the page, and
// the address whose copy it must lead to, or nullptr for one that must stay
// as it was. In the order of the page.
struct ExpectedLink {
  std::string written;
  const char* target;
};
struct ExpectedPage {
  const char* url;
  const char* base;  // the BASE HREF as written, or nullptr
  std::vector<ExpectedLink> links;
};

const std::vector<ExpectedPage>& SitePages() {
  static const std::vector<ExpectedPage> pages = {
      {"http://www.gids.example/",
       nullptr,
       {{"gids/menu.htm", "http://www.gids.example/gids/menu.htm"},
        {"gids/welkom.htm", "http://www.gids.example/gids/welkom.htm"}}},
      {"http://www.gids.example/gids/menu.htm",
       "http://www.gids.example/gids/steden/",
       {{"amsterdam.htm", "http://www.gids.example/gids/steden/amsterdam.htm"},
        {"../welkom.htm", "http://www.gids.example/gids/welkom.htm"},
        {"/gids/kaart.htm?stad=ams&amp;taal=nl",
         "http://www.gids.example/gids/kaart.htm?stad=ams&taal=nl"},
        {"utrecht.htm", nullptr},
        {"http://www.elders.example/", nullptr},
        {"javascript:history.back()", nullptr},
        {"mailto:gids@gids.example", nullptr}}},
      {"http://www.gids.example/gids/welkom.htm",
       nullptr,
       {{"stijl.css", "http://www.gids.example/gids/stijl.css"},
        {"menu.js", "http://www.gids.example/gids/menu.js"},
        {"plaatjes/achtergrond.gif", "http://www.gids.example/gids/plaatjes/achtergrond.gif"},
        {"plaatjes/logo.gif", "http://www.gids.example/gids/plaatjes/logo.gif"},
        {"steden/amsterdam.htm#centrum", "http://www.gids.example/gids/steden/amsterdam.htm"},
        {"steden/rotterdam.htm", nullptr},
        {"steden/amsterdam.htm", "http://www.gids.example/gids/steden/amsterdam.htm"},
        {"http://WWW.GIDS.EXAMPLE/gids/kaart.htm?stad=ams&amp;taal=nl",
         "http://www.gids.example/gids/kaart.htm?stad=ams&taal=nl"},
        {"plaatjes/achtergrond.gif", "http://www.gids.example/gids/plaatjes/achtergrond.gif"},
        {"/gids/plaatjes/caf\xE9.gif", "http://www.gids.example/gids/plaatjes/caf\xE9.gif"},
        {"nieuws.htm", "http://www.gids.example/gids/nieuws.htm"},
        {"kaart.htm", "http://www.gids.example/gids/kaart.htm"},
        {"steden/onbekend.htm", nullptr},
        {"#boven", nullptr},
        {"http://www.elders.example/plaatje.gif", nullptr}}},
      {"http://www.gids.example/gids/steden/amsterdam.htm",
       nullptr,
       {{"../plaatjes/logo.gif", "http://www.gids.example/gids/plaatjes/logo.gif"},
        {"../welkom.htm", "http://www.gids.example/gids/welkom.htm"}}},
      {"http://www.gids.example/gids/",
       nullptr,
       {{"welkom.htm", "http://www.gids.example/gids/welkom.htm"}}},
      {"http://www.gids.example/gids",
       nullptr,
       {{"gids/welkom.htm", "http://www.gids.example/gids/welkom.htm"}}},
  };
  return pages;
}

// Finds `written` in `page` from `from` as an attribute's value.
size_t FindValue(const std::string& page, const std::string& written, size_t from) {
  for (size_t at = page.find(written, from); at != std::string::npos;
       at = page.find(written, at + 1)) {
    const char before = page[at - 1];
    const char after = page[at + written.size()];
    if ((before == '"' || before == '\'' || before == '=') &&
        (after == '"' || after == '\'' || after == ' ' || after == '>')) {
      return at;
    }
  }
  return std::string::npos;
}

TEST_F(RealCacheMirrorTest, EveryCachedTargetIsRewrittenAndEveryOtherByteStays) {
  const fs::path out = fs::path(out_);
  for (const ExpectedPage& expected : SitePages()) {
    SCOPED_TRACE(expected.url);
    const dbcache::LiveRecord* live = Live(expected.url);
    ASSERT_NE(live, nullptr);
    const std::string cached = ReadFile(cache_ + "/" + live->file_name);
    const fs::path copy_path = CopyOf(expected.url);
    ASSERT_FALSE(copy_path.empty());
    const std::string copy = ReadFile(copy_path);
    fs::path base = copy_path.parent_path();

    // Walk both in step: between the expected values, the bytes must be the
    // same; a value of a cached target is replaced by the address of its
    // copy, every other value stays.
    std::vector<ExpectedLink> values = expected.links;
    if (expected.base != nullptr) values.insert(values.begin(), {expected.base, "BASE"});
    size_t o = 0;
    size_t c = 0;
    for (const ExpectedLink& link : values) {
      SCOPED_TRACE(link.written);
      const size_t at = FindValue(cached, link.written, o);
      ASSERT_NE(at, std::string::npos);
      ASSERT_EQ(copy.substr(c, at - o), cached.substr(o, at - o));
      c += at - o;
      o = at + link.written.size();
      if (link.target == nullptr) {
        ASSERT_EQ(copy.substr(c, link.written.size()), link.written);
        c += link.written.size();
        continue;
      }
      // The replaced value, within its quotes (an unquoted one is quoted).
      const char quote = cached[at - 1] == '=' ? '"' : cached[at - 1];
      if (cached[at - 1] == '=') {
        ASSERT_EQ(copy[c], '"');
        ++c;
      }
      const size_t end = copy.find(quote, c);
      ASSERT_NE(end, std::string::npos);
      const std::string value = DecodeReferences(copy.substr(c, end - c));
      c = end + (cached[at - 1] == '=' ? 1 : 0);
      if (std::string(link.target) == "BASE") {
        ASSERT_TRUE(value.ends_with("/")) << value;
        base = (base / DecodePercent(value)).lexically_normal();
        // The folder the mirror keeps that address's copies in.
        EXPECT_EQ(base / "amsterdam.htm",
                  CopyOf("http://www.gids.example/gids/steden/amsterdam.htm"));
        continue;
      }
      const size_t hash = value.find('#');
      const std::string fragment = hash == std::string::npos ? "" : value.substr(hash);
      EXPECT_EQ(fragment,
                link.written.substr(std::min(link.written.find('#'), link.written.size())));
      const fs::path target = (base / DecodePercent(value.substr(0, hash))).lexically_normal();
      EXPECT_EQ(target, CopyOf(link.target)) << value;
      EXPECT_TRUE(fs::is_regular_file(target)) << target;
    }
    EXPECT_EQ(copy.substr(c), cached.substr(o));
    EXPECT_FALSE(by_url_.at(AnsiToUtf8(expected.url))->title.empty());
  }
  // Images, style sheet and script are copied as they were.
  for (const dbcache::SiteDocument& document : dbcache::LinkedSite()) {
    if (document.content_type == "text/html") continue;
    EXPECT_EQ(ReadFile(CopyOf(document.url)), document.contents) << document.url;
  }
}

TEST(HostileCacheMirrorTest, NothingLeavesTheMirrorAndNoRecordIsLost) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir dir;
  const std::string cache = dir.path() + "/cache";
  const std::string outside = dir.path() + "/buiten";
  const std::string out = dir.path() + "/uit";
  const std::vector<CacheRecordFile> records = HostileRecords();
  std::string error;
  ASSERT_TRUE(WriteCache(cache, records, &error)) << error;
  fs::create_directories(outside + "/map");
  WriteFile(outside + "/geheim", "van een ander");
  fs::create_symlink(outside + "/geheim", cache + "/M0LINK00.TXT");
  // Links in an earlier mirror, leading out of it, where the mirror's own
  // folder and report stood.
  ASSERT_EQ(RunZevexport({"mirror", cache, out}).status, 0);
  fs::remove_all(out + "/site");
  fs::remove(out + "/index.html");
  fs::create_directory_symlink(outside + "/map", out + "/site");
  fs::create_symlink(outside + "/geheim", out + "/index.html");
  auto outside_out = [](const TreeListing& listing) {
    TreeListing kept;
    for (const auto& [path, entry] : listing) {
      if (!path.starts_with("uit/")) kept[path] = entry;
    }
    return kept;
  };
  const TreeListing before = outside_out(ListTree(dir.path()));

  const RunResult run = RunZevexport({"mirror", cache, out});
  EXPECT_EQ(run.status, 0) << run.err;

  const TreeListing after = outside_out(ListTree(dir.path()));
  for (const std::string& path : ChangedEntries(before, after)) {
    ADD_FAILURE() << path << ": " << (before.count(path) ? before.at(path) : "-") << " -> "
                  << (after.count(path) ? after.at(path) : "-");
  }
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    EXPECT_FALSE(entry.is_symlink()) << entry.path();
  }
  bool ok = false;
  const std::vector<ReportedRow> rows = ReadReport(out + "/index.html", &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(rows.size(), records.size());
  // Every record with a cached file has its own copy with its bytes.
  std::multimap<std::string, const ReportedRow*> by_url;
  for (const ReportedRow& row : rows) by_url.emplace(row.url, &row);
  std::set<std::string> copies;
  size_t files = 0;
  for (const CacheRecordFile& record : records) {
    const std::string url = AnsiToUtf8(record.entry.url.substr(0, record.entry.url.find('\0')));
    SCOPED_TRACE(url);
    ASSERT_GE(by_url.count(url), 1u);
    if (!record.file) continue;
    ++files;
    // Its copy: one of the rows of its address, not taken by another record.
    bool found = false;
    for (auto [it, end] = by_url.equal_range(url); it != end && !found; ++it) {
      const ReportedRow& row = *it->second;
      EXPECT_EQ(row.present, "ja");
      ASSERT_FALSE(row.href.empty());
      const fs::path copy = (fs::path(out) / DecodePercent(row.href)).lexically_normal();
      EXPECT_TRUE(copy.string().starts_with(out + "/site/")) << copy;
      EXPECT_TRUE(fs::is_regular_file(copy)) << copy;
      // The page with links has them rewritten; every other copy is the file.
      const bool same = url == "http://boos.example/js.htm" || ReadFile(copy) == *record.file;
      found = same && copies.insert(copy.string()).second;
    }
    EXPECT_TRUE(found);
  }
  EXPECT_EQ(copies.size(), files);
  for (const char* absent : {"http://boos.example/buiten.txt", "http://boos.example/link.txt",
                             "http://boos.example/weg.gif"}) {
    EXPECT_EQ(by_url.find(absent)->second->present, "nee") << absent;
    EXPECT_EQ(by_url.find(absent)->second->href, "") << absent;
  }
  EXPECT_EQ(ReadFile(outside + "/geheim"), "van een ander");

  // The report shows markup from the cache as text.
  const std::string report = ReadFile(out + "/index.html");
  EXPECT_EQ(report.find("<script>alert("), std::string::npos);
  const ReportedRow& marked =
      *by_url.find("http://boos.example/\"><script>alert('adres')</script>.htm")->second;
  EXPECT_EQ(marked.type, "text/html; charset=\"><script>alert('type')</script>");
  EXPECT_EQ(marked.title, "</title><script>alert('titel')</script>");
  // The javascript: links of a page stay as they were; its other link leads
  // to its copy.
  const ReportedRow& js = *by_url.find("http://boos.example/js.htm")->second;
  const std::string js_copy = ReadFile(fs::path(out) / DecodePercent(js.href));
  EXPECT_NE(js_copy.find("<a href=\"javascript:alert(document.cookie)\">x</a>"
                         "<a href='JavaScript:void(0)'>y</a>"),
            std::string::npos)
      << js_copy;
  EXPECT_EQ(js_copy.find("href=twee.gif"), std::string::npos);
}

TEST(MirrorFailureTest, MissingCacheAndUnwritableCopies) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir dir;
  const RunResult none = RunZevexport({"mirror", dir.path() + "/geen", dir.path() + "/uit"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "zevexport: No cache found! " + dir.path() +
                          "/geen/fat.db does not exist or cannot be read.\n");
  EXPECT_FALSE(fs::exists(dir.path() + "/uit"));

  const std::string cache = dir.path() + "/cache";
  std::string error;
  dbcache::CacheEntry page;
  page.url = "http://h.example/a.htm";
  page.content_type = "text/html";
  page.local_name = "M0AAAAAA.HTM";
  dbcache::CacheEntry image = page;
  image.url = "http://h.example/b.gif";
  image.content_type = "image/gif";
  image.local_name = "M0BBBBBB.GIF";
  ASSERT_TRUE(WriteCache(cache, {{page, "<a href=b.gif>b</a>"}, {image, "GIF89a"}}, &error))
      << error;
  const RunResult nowhere = RunZevexport({"mirror", cache, dir.path() + "/geen/uit"});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_EQ(nowhere.err,
            "zevexport: file error: " + dir.path() + "/geen/uit cannot be made or opened\n");
  // A directory where a copy of an earlier mirror was: that copy fails,
  // the rest is written.
  const std::string out = dir.path() + "/uit";
  ASSERT_EQ(RunZevexport({"mirror", cache, out}).status, 0);
  fs::remove(out + "/site/h.example/b.gif");
  fs::create_directories(out + "/site/h.example/b.gif");
  const RunResult blocked = RunZevexport({"mirror", cache, out});
  EXPECT_EQ(blocked.status, 2);
  EXPECT_EQ(blocked.err,
            "zevexport: file error: " + out + "/site/h.example/b.gif cannot be written\n");
  EXPECT_EQ(ReadFile(out + "/site/h.example/a.htm"), "<a href=\"b.gif\">b</a>");
  bool ok = false;
  std::map<std::string, ReportedRow> rows;
  for (const ReportedRow& row : ReadReport(out + "/index.html", &ok)) rows[row.url] = row;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows["http://h.example/a.htm"].href, "site/h.example/a.htm");
  EXPECT_EQ(rows["http://h.example/b.gif"].href, "");  // no copy to open
  EXPECT_EQ(rows["http://h.example/b.gif"].present, "ja");
  // On a terminal the progress line is wiped before the error line.
  const exporter::RunResult watched = exporter::RunZevexportOnTerminal({"mirror", cache, out});
  EXPECT_EQ(watched.status, 2);
  const size_t error_line = watched.err.find("zevexport: file error: ");
  ASSERT_NE(error_line, std::string::npos) << watched.err;
  ASSERT_GT(error_line, 0u) << watched.err;  // the first copy's progress came before
  EXPECT_EQ(watched.err[error_line - 1], '\r') << watched.err;
}

TEST(MirrorProgressTest, OnlyOnATerminal) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir dir;
  dbcache::UsedCacheOptions options;
  options.records = 100;
  std::string error;
  ASSERT_TRUE(dbcache::WriteUsedCache(dir.path() + "/cache", options, &error)) << error;
  const exporter::RunResult watched =
      exporter::RunZevexportOnTerminal({"mirror", dir.path() + "/cache", dir.path() + "/a"});
  EXPECT_EQ(watched.status, 0);
  EXPECT_NE(watched.err.find("zevexport: 100% of the files written"), std::string::npos)
      << watched.err;
  // Wiped before the summary line.
  const size_t last = watched.err.rfind("zevexport: ");
  ASSERT_GT(last, 0u);
  EXPECT_EQ(watched.err[last - 1], '\r') << watched.err;
  const RunResult piped = RunZevexport({"mirror", dir.path() + "/cache", dir.path() + "/b"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
}

}  // namespace
}  // namespace zevro::archive
