// The text of a cached page as a reader sees it, for search.
//
// An HTML page's text is every text node of its tree in order, the title's
// and the ALT texts of IMG, AREA, INPUT and APPLET included; not its markup,
// comments, scripts, styles, or what SCRIPT, STYLE, NOSCRIPT, NOFRAMES,
// NOEMBED, IFRAME and TEMPLATE hold. Elements that a browser shows inside a
// line (A, B, I, FONT, SPAN, ... and unknown ones) join the text around
// them, so that "Amster<B>dam</B>" is one word; every other element, and an
// ALT text, stands apart from the text around it. Runs of white space (no-
// break spaces included) are one space.
//
// A page is read in the character set its record names (the record's
// charset, else the charset of its content type): Windows-1252 when it
// names none, ISO-8859-1, ASCII or Windows-1252 itself (which browsers read
// as Windows-1252), or a set the system does not know; another through the
// system's converters (platform/charset.h).
#ifndef ZEVRO_EXPORTER_SEARCH_PAGE_TEXT_H_
#define ZEVRO_EXPORTER_SEARCH_PAGE_TEXT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cacheindex/cache_record.h"
#include "platform/env.h"

struct GumboInternalNode;

namespace zevro::exporter {

// The title is cut to this many characters.
inline constexpr size_t kMaxTitleChars = 200;

// The largest text file that is read for its text; a larger one is read up
// to this size.
inline constexpr size_t kMaxPlainText = 8 * 1024 * 1024;

struct PageText {
  std::string title;  // the first TITLE's text, white space collapsed, cut; or empty
  std::string text;   // all of it, UTF-8
};

// What a record holds as text.
enum class TextKind {
  kNone,
  kHtml,   // text/html, or no content type and a local name in .htm or .html
  kPlain,  // text/plain
};

TextKind TextKindOf(const cacheindex::CacheRecord& record);

// The character set the record names, or empty.
std::string CharsetOf(const cacheindex::CacheRecord& record);

// Whether text in `charset` is read as Windows-1252.
bool ReadsAsWindows1252(std::string_view charset);

// `bytes` in `charset` as UTF-8.
std::string DecodeText(std::string_view bytes, std::string_view charset);

// The text of a page read into a tree (html_tree.h).
PageText TextOfTree(const GumboInternalNode* root);

// The most bytes of a body of `kind` that are read for its text: a page
// one byte beyond the largest that is parsed, to know it too large.
size_t TextBytesRead(TextKind kind);

// The text of a cached file's bytes of `kind` in `charset`; nullopt for a
// page that is too large to read (html_tree.h) or a kind without text.
std::optional<PageText> DocumentText(std::string_view bytes, TextKind kind,
                                     std::string_view charset);

// The title of a page too large to read whole: the first TITLE of its
// head, read as a page of its own within the tree builder's limits (the
// bytes before its (kMaxParsedTags + 1)-th '<', and before a '<' within
// its first kMaxParsedPage bytes); or empty.
std::string TitleOfHead(std::string_view bytes, std::string_view charset);

// The text of the cached file at `path` (a regular file, never read through
// a link) of `record`, its body decoded as its content encoding says
// (exporter/common/body_decoding.h), or as stored when it does not decode:
// nullopt when the record holds no text, the page is too large to read
// (the title of its head, TitleOfHead, then in `*head_title` when given),
// or the file cannot be read (`*unreadable` then set).
std::optional<PageText> CachedFileText(Env& env, const std::string& path,
                                       const cacheindex::CacheRecord& record, bool* unreadable,
                                       std::string* head_title = nullptr);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_SEARCH_PAGE_TEXT_H_
