#include "exporter/mirror/mirror_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/output_tree.h"

namespace zevro::exporter {
namespace {

std::string PathOf(const CopyPlace& place) {
  std::string path;
  for (const std::string& folder : place.folder) path += folder + "/";
  return path + place.name;
}

std::vector<std::string> Paths(const std::vector<LayoutInput>& inputs) {
  const MirrorLayout layout(inputs);
  std::vector<std::string> paths;
  for (size_t i = 0; i < inputs.size(); ++i) paths.push_back(PathOf(layout.PlaceOf(i)));
  return paths;
}

TEST(MirrorLayoutTest, AddressesBecomePaths) {
  struct Case {
    std::string url;
    const char* type;
    const char* path;
  };
  const Case cases[] = {
      {"http://www.example.com/gids/index.htm", "text/html", "www.example.com/gids/index.htm"},
      {"http://WWW.Example.COM/Gids/Kaart.HTM", "text/html", "www.example.com/Gids/Kaart.HTM"},
      {"http://www.example.com/", "text/html", "www.example.com/index.html"},
      {"http://www.example.com", "text/html", "www.example.com/index.html"},
      {"http://www.example.com/zoek?q=a b&t=1", "text/html",
       "www.example.com/zoek%3Fq=a%20b&t=1.html"},
      {"http://www.example.com/cgi-bin/plaatje", "image/gif",
       "www.example.com/cgi-bin/plaatje.gif"},
      {"http://www.example.com/logo.JPG", "image/jpeg; q=1", "www.example.com/logo.JPG"},
      {"http://www.example.com/archief.zip", "application/x-zip-compressed",
       "www.example.com/archief.zip"},
      {"http://www.example.com/stijl", "", "www.example.com/stijl"},
      {"http://www.example.com:8080/a", "", "www.example.com%3A8080/a"},
      {"https://www.example.com/a", "", "https%3A%2F%2Fwww.example.com/a"},
      {"ftp://ftp.example.org/pub/lees.txt", "text/plain",
       "ftp%3A%2F%2Fftp.example.org/pub/lees.txt"},
      {"about:blank", "", "about%3A/blank"},
      {"geen adres", "", "%/geen%20adres"},
      {"http://www.example.com/caf\xE9/prijs\x80.htm", "text/html",
       "www.example.com/caf%E9/prijs%80.htm"},
      // Nothing leaves the site folder, and nothing is hidden.
      {"http://www.example.com/../../etc/passwd", "", "www.example.com/%2E%2E/%2E%2E/etc/passwd"},
      {"http://www.example.com/a/./b", "", "www.example.com/a/%2E/b"},
      {"http://www.example.com/%2e%2e/%2E%2E/x", "", "www.example.com/%252e%252e/%252E%252E/x"},
      {"http://www.example.com/a\\..\\..\\b", "", "www.example.com/a%5C..%5C..%5Cb"},
      {"http://www.example.com/.htaccess", "", "www.example.com/%2Ehtaccess"},
      {"http://www.example.com/eind.", "", "www.example.com/eind%2E"},
      {"http://www.example.com//dubbel", "", "www.example.com/%/dubbel"},
      {"http://www.example.com/a\tb\r\nc", "", "www.example.com/a%09b%0D%0Ac"},
      {"http://www.example.com/a:b*c?d\"e<f>g|h", "",
       "www.example.com/a%3Ab%2Ac%3Fd%22e%3Cf%3Eg%7Ch"},
      {"http://../x", "", "%2E%2E/x"},
      {"http:///x", "", "%/x"},
      {"http://www.example.com/#boven", "", "www.example.com/%23boven"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(Paths({{c.url, c.type}})[0], c.path);
  }
}

TEST(MirrorLayoutTest, EveryCopyKeepsItsOwnFileAlsoOnACaseBlindDisk) {
  const std::vector<LayoutInput> inputs = {
      {"http://h/a", "text/html"},
      {"http://h/a/", "text/html"},
      {"http://h/A", "text/html"},
      {"http://h/a/b", ""},
      {"http://h/a.html", "text/html"},
      {"http://h/A/c", ""},
      {"http://h/a/index.html", "text/html"},
      {"http://h/x?1", ""},
      {"http://h/x%3F1", ""},
      {"http://H/a", "text/html"},
      {"http://h/a", "text/html"},  // the same address twice
      {"http://h/a~2.html", "text/html"},
  };
  const std::vector<std::string> paths = Paths(inputs);
  const std::vector<std::string> expected = {
      "h/a.html",   "h/a/index.html",   "h/A~2.html",   "h/a/b",
      "h/a~3.html",  // "a.html" is taken, and so is "a~2.html" (case-blind)
      "h/A~2/c",    "h/a/index~2.html", "h/x%3F1",      "h/x%253F1",
      "h/a~4.html", "h/a~5.html",       "h/a~2~2.html",
  };
  EXPECT_EQ(paths, expected);
  std::set<std::string> folded;
  for (const std::string& path : paths) EXPECT_TRUE(folded.insert(AsciiLowered(path)).second);
}

TEST(MirrorLayoutTest, LongAndDeepAddressesStayWithinTheFileSystemsLimits) {
  const std::string segment(500, 'x');
  std::string deep = "http://h";
  for (int i = 0; i < 200; ++i) deep += "/d" + std::to_string(i);
  std::string wide = "http://h";
  for (int i = 0; i < 20; ++i) wide += "/" + std::string(150, static_cast<char>('a' + i));
  const std::string urls[] = {
      "http://h/" + segment,
      "http://h/" + segment + "y",
      "http://h/" + segment + "/z",
      "http://h/" + std::string(300, '\xE9'),
      "http://" + segment + "/a",
      deep,
      wide,
  };
  std::vector<LayoutInput> inputs;
  for (const std::string& url : urls) inputs.push_back({url, "text/html"});
  const MirrorLayout layout(inputs);
  std::set<std::string> paths;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const CopyPlace& place = layout.PlaceOf(i);
    EXPECT_LE(place.folder.size(), 33u) << i;
    size_t folder_bytes = 0;
    for (const std::string& folder : place.folder) {
      EXPECT_TRUE(IsSingleComponent(folder)) << folder;
      EXPECT_LE(folder.size(), 180u);
      folder_bytes += folder.size();
    }
    EXPECT_LE(folder_bytes, 1400u) << i;
    EXPECT_TRUE(IsSingleComponent(place.name)) << place.name;
    EXPECT_LE(place.name.size(), 200u) << place.name;
    EXPECT_TRUE(paths.insert(PathOf(place)).second) << PathOf(place);
  }
  // A cut name keeps its start and the mark of its hash.
  EXPECT_TRUE(layout.PlaceOf(0).name.starts_with(std::string(100, 'x')));
  EXPECT_NE(layout.PlaceOf(0).name.find("%%"), std::string::npos);
  EXPECT_TRUE(layout.PlaceOf(0).name.ends_with(".html"));
  EXPECT_NE(layout.PlaceOf(0).name, layout.PlaceOf(1).name);
}

TEST(MirrorLayoutTest, MediaTypeOfAStoredContentType) {
  EXPECT_EQ(MediaType("text/html"), "text/html");
  EXPECT_EQ(MediaType(" Text/HTML\t; charset=iso-8859-1"), "text/html");
  EXPECT_EQ(MediaType("\timage/GIF "), "image/gif");
  EXPECT_EQ(MediaType(" \t; charset=x"), "");
  EXPECT_EQ(MediaType(""), "");
  // The layout reads the type so too.
  EXPECT_EQ(Paths({{"http://h/a", " Text/HTML ;charset=x"}})[0], "h/a.html");
}

TEST(MirrorLayoutTest, FolderOfADirectory) {
  const MirrorLayout layout({{"http://h/a/b.htm", ""}, {"http://h/A/c.htm", ""}});
  struct Case {
    const char* url;
    Folder folder;
  };
  const Case cases[] = {
      {"http://h/a/", {"h", "a"}},
      {"http://h/A/x.htm", {"h", "A~2"}},  // the folder as it was placed
      {"http://h/a/nieuw/", {"h", "a", "nieuw"}},
      {"http://h/", {"h"}},
      {"http://h/b.htm", {"h"}},
      {"http://ander/x/", {"ander", "x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(layout.FolderOfDirectory(c.url), c.folder) << c.url;
}

TEST(MirrorLayoutTest, RelativeHrefs) {
  struct Case {
    Folder from;
    Folder to;
    const char* name;
    const char* href;
  };
  const Case cases[] = {
      {{"h", "a"}, {"h", "a"}, "b.htm", "b.htm"},
      {{"h", "a"}, {"h", "a", "c"}, "d.gif", "c/d.gif"},
      {{"h", "a", "c"}, {"h", "b"}, "e.htm", "../../b/e.htm"},
      {{"h"}, {"g", "x"}, "y", "../g/x/y"},
      {{"h", "a"}, {"h", "a"}, "", "./"},
      {{"h", "a", "b"}, {"h", "a"}, "", "../"},
      {{"h"},
       {"h", "k"},
       "kaart.htm%3Fstad=ams&taal=nl.html",
       "k/kaart.htm%253Fstad%3Dams%26taal%3Dnl.html"},
      {{"h"}, {"h"}, "a~2 b'c\"", "a~2%20b%27c%22"},
  };
  for (const Case& c : cases) EXPECT_EQ(RelativeHref(c.from, c.to, c.name), c.href) << c.href;
  EXPECT_EQ(MirrorHref({{"www.example.com", "caf%E9"}, "a b.htm"}),
            "site/www.example.com/caf%25E9/a%20b.htm");
}

}  // namespace
}  // namespace zevro::exporter
