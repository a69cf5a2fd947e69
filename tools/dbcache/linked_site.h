// A small site whose pages link to one another, as a used cache holds it
// beside its other records: a frames page at the site's root, a menu page
// with a BASE, a page with a background, an image map, a style sheet, a
// script, images, relative, absolute and root-relative links, a link with a
// query, a fragment, an entity, an unquoted value, misnested tags, an
// address with a Windows-1252 letter, and links to pages that are not in
// the cache and to javascript: and mailto: addresses; and addresses that
// differ from others only in case or by a trailing '/'. The images are real
// GIF images, so that a browser shows them. And pages for search: words with
// accents and Windows-1252 letters, written as bytes and as references,
// words against markup and markup inside a word, words that only a script,
// a style, a comment or a NOSCRIPT holds, an ALT text, a page in UTF-8 whose
// record names its charset, and a text file.
#ifndef ZEVRO_TOOLS_DBCACHE_LINKED_SITE_H_
#define ZEVRO_TOOLS_DBCACHE_LINKED_SITE_H_

#include <string>
#include <string_view>
#include <vector>

namespace zevro::dbcache {

// The site's host; no other record of a used cache lies on it.
inline constexpr std::string_view kLinkedSiteHost = "www.gids.example";

struct SiteDocument {
  std::string url;           // as stored, Windows-1252
  std::string content_type;  // as stored
  std::string extension;     // of its local name: "HTM", "GIF", ...
  std::string contents;      // the cached file
  std::string charset = "";  // the record's charset, or empty
};

// The site's documents, in the order they are stored.
const std::vector<SiteDocument>& LinkedSite();

// A GIF image of `width` x `height` pixels of one colour.
std::string SolidGif(unsigned width, unsigned height, unsigned char red, unsigned char green,
                     unsigned char blue);

}  // namespace zevro::dbcache

#endif  // ZEVRO_TOOLS_DBCACHE_LINKED_SITE_H_
