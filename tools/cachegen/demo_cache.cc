#include "tools/cachegen/demo_cache.h"

#include <cstdint>
#include <string_view>

#include "tools/cachegen/cache_builder.h"
#include "tools/cachegen/cached_files.h"

namespace zevro::cachegen {
namespace {

constexpr uint64_t kDemoSeed = 1996;
// Filler behind the last record of the index. Its size is part of the demo
// cache's bytes, so it stays as it is.
constexpr uint64_t kTrailingFiller = 256;
constexpr uint64_t kLeadingFiller = 64;

enum class Cached {
  kPage,           // HTML page with the record's title
  kPageNoTitle,    // HTML page without a TITLE element
  kLowerCasePage,  // HTML page written with lower-case tags
  kGif,
  kJpeg,
  kText,
  kBinary,
  kMissing,  // the record's cached file is not there
};

struct DemoRecord {
  std::string_view extension;
  std::string_view content_type;  // empty: no content-type field
  uint32_t type_length;           // 0: the text's size plus its zero byte
  std::string_view url;
  Cached cached;
  std::string_view title;
};

// In the order of the index. Comments name what a record shows.
constexpr DemoRecord kDemoRecords[] = {
    {"HTM", "text/html", 0, "http://www.example.org/", Cached::kPage, "Welkom bij Example.org"},
    {"GIF", "image/gif", 0, "http://www.example.org/images/logo.gif", Cached::kGif, ""},
    {"HTM", "text/html", 0, "http://www.example.org/nieuws/index.html", Cached::kPage,
     "Nieuws van de week"},
    {"JPG", "image/jpeg", 0, "http://www.example.org/nieuws/foto1.jpg", Cached::kJpeg, ""},
    {"HTM", "text/html", 0, "http://www.example.com/", Cached::kPage, "Example.com - startpagina"},
    {"HTM", "text/html", 0, "http://www.example.com/mijn/pagina.html", Cached::kPage,
     "Mijn pagina"},
    {"GIF", "image/gif", 0, "http://www.example.com/img/knop.gif", Cached::kGif, ""},
    // A title over two lines.
    {"HTM", "text/html", 0, "http://www.example.net/reizen/", Cached::kPage,
     "Reizen door\r\nNederland"},
    // A page whose cached file is gone.
    {"HTM", "text/html", 0, "http://www.example.net/reizen/amsterdam.html", Cached::kMissing, ""},
    // Two records in a row with the same URL: only the first is reported.
    {"HTM", "text/html", 0, "http://www.example.net/reizen/utrecht.html", Cached::kPage, "Utrecht"},
    {"HTM", "text/html", 0, "http://www.example.net/reizen/utrecht.html", Cached::kPage,
     "Utrecht (nogmaals)"},
    {"TXT", "text/plain", 0, "http://www.example.org/leesmij.txt", Cached::kText, ""},
    // A URL that needs escaping in the report.
    {"HTM", "text/html", 0, "http://www.example.com/zoek?q=kaas&soort=\"oud\"<jong>", Cached::kPage,
     "Zoekresultaten"},
    // A URL longer than the report shows.
    {"HTM", "text/html", 0,
     "http://www.example.org/archief/1996/november/verslagen/vergadering-van-de-werkgroep.html",
     Cached::kPage, "Verslag van de vergadering"},
    {"GIF", "image/gif", 0, "http://www.example.org/archief/1996/plaatjes/kaart.gif", Cached::kGif,
     ""},
    // "M0" inside a URL starts a new local name there: the next record's URL
    // is paired with "M0del-2000.html", which is no cached file.
    {"HTM", "text/html", 0, "http://www.example.net/catalogus/M0del-2000.html", Cached::kPage,
     "Catalogus: model 2000"},
    {"GIF", "image/gif", 0, "http://www.example.net/catalogus/m2000.gif", Cached::kGif, ""},
    {"HTM", "text/html", 0, "http://www.example.net/catalogus/", Cached::kPage, "Catalogus"},
    // Content types behind the two longer lengths the scan takes.
    {"ZIP", "application/zip", 0, "http://www.example.com/download/demo.zip", Cached::kBinary, ""},
    {"BIN", "application/octet-stream", 0, "http://www.example.com/download/setup.bin",
     Cached::kBinary, ""},
    // No content type: no type and no title in the report.
    {"HTM", "", 0, "http://www.example.org/oud/zonder-type.html", Cached::kPage, "Zonder type"},
    {"HTM", "text/html", 0, "https://www.example.org/beveiligd/", Cached::kPage,
     "Beveiligde pagina"},
    // An HTML page without a title: an empty title line.
    {"HTM", "text/html", 0, "http://www.example.com/pagina.html", Cached::kPageNoTitle, ""},
    // The first URL again, with others in between: reported once more.
    {"HTM", "text/html", 0, "http://www.example.org/", Cached::kPage, "Welkom (nieuwere kopie)"},
    {"GIF", "image/gif", 0, "http://www.example.org/images/pijl.gif", Cached::kGif, ""},
    {"HTM", "text/html", 0, "http://www.example.net/", Cached::kPage, "Example.net"},
    {"HTM", "text/html", 0, "http://www.example.net/contact.html", Cached::kPage, "Contact"},
    {"JPG", "image/jpeg", 0, "http://www.example.net/foto/zee.jpg", Cached::kJpeg, ""},
    {"HTM", "text/html", 0, "http://www.example.com/forum/", Cached::kLowerCasePage, "Forum"},
    {"HTM", "text/html", 0, "http://www.example.com/forum/onderwerp.html?id=12&pagina=2",
     Cached::kPage, "Onderwerp 12"},
    {"GIF", "image/gif", 0, "http://www.example.com/forum/smiley.gif", Cached::kGif, ""},
    // Titles are HTML source: the entity stays as written.
    {"HTM", "text/html", 0, "http://www.example.org/help/", Cached::kPage, "Hulp &amp; uitleg"},
    {"HTM", "text/html", 0, "http://www.example.org/help/vragen.html", Cached::kPage,
     "Veelgestelde vragen"},
    {"JPG", "image/jpeg", 0, "http://www.example.org/help/scherm.jpg", Cached::kJpeg, ""},
    // A Windows-1252 character in a title.
    {"HTM", "text/html", 0, "http://www.example.net/weer/", Cached::kPage,
     "Het weer in het caf\xE9"},
    {"GIF", "image/gif", 0, "http://www.example.net/weer/zon.gif", Cached::kGif, ""},
    {"HTM", "text/html", 0, "http://www.example.com/recepten/appeltaart.html", Cached::kPage,
     "Appeltaart"},
    {"HTM", "text/html", 0, "http://www.example.com/recepten/", Cached::kPage, "Recepten"},
    // A length the scan does not take (12 for text/html): no content type.
    {"HTM", "text/html", 12, "http://www.example.org/fout-lengte.html", Cached::kPage,
     "Verkeerde lengte"},
    {"HTM", "text/html", 0, "http://www.example.org/einde.html", Cached::kPage, "Tot ziens"},
};

std::string CachedContents(const DemoRecord& record, std::string_view url) {
  const std::string body = "<P>Bewaard van " + std::string(url) + "</P>";
  switch (record.cached) {
    case Cached::kPage:
      return HtmlPage(record.title, body, 300);
    case Cached::kPageNoTitle:
      return "<HTML>\r\n<HEAD>\r\n</HEAD>\r\n<BODY>\r\n" + body +
             "\r\n<P>Een pagina zonder titel, met genoeg tekst om gelezen te worden.</P>\r\n"
             "</BODY></HTML>\r\n";
    case Cached::kLowerCasePage:
      return "<html>\r\n<head>\r\n<title>" + std::string(record.title) +
             "</title>\r\n</head>\r\n<body>\r\n" + body +
             "\r\n<p>Kleine letters in de tags tellen net zo goed.</p>\r\n</body></html>\r\n";
    case Cached::kGif:
      return TinyGif();
    case Cached::kJpeg:
      return FakeJpeg(160);
    case Cached::kText:
      return "Lees mij: dit is een tekstbestand uit de demo-cache.\r\n";
    case Cached::kBinary:
      return std::string("PK\x03\x04", 4) + std::string(60, '\0');
    case Cached::kMissing:
      break;
  }
  return "";
}

}  // namespace

bool WriteDemoCache(const std::string& directory) {
  if (!EnsureDirectory(directory)) return false;
  auto index = CacheIndexWriter::CreateFile(directory + "/fat.db", kDemoSeed);
  if (index == nullptr) return false;
  Random random(kDemoSeed);
  bool ok = true;
  index->AddFiller(kLeadingFiller);
  uint64_t number = 0;
  for (const DemoRecord& demo : kDemoRecords) {
    Record record;
    record.local_name = MakeLocalName(number++, demo.extension);
    record.content_type = demo.content_type;
    if (demo.type_length != 0) record.type_length = demo.type_length;
    record.url = demo.url;
    index->AddRecord(record, random.Between(2, 12));
    index->AddFiller(random.Between(24, 120));
    if (demo.cached != Cached::kMissing) {
      ok = WriteCachedFile(directory, record.local_name, CachedContents(demo, demo.url)) && ok;
    }
  }
  index->AddFiller(kTrailingFiller);
  return index->Finish() && ok;
}

}  // namespace zevro::cachegen
