// The links of a cached HTML page pointed at the mirror's copies, and
// nothing else of the page changed.
//
// The page's bytes (Windows-1252) are read as UTF-8 by the HTML5 tokenizer
// and tree builder of gumbo, which gives every attribute value's place in
// its input; each place is mapped back to the page's own bytes. The
// addresses in these attributes are resolved against the page's address, or
// against its first <BASE HREF> (url_resolver.h):
//   A, AREA and LINK HREF; IMG SRC, LOWSRC, DYNSRC and LONGDESC; FRAME and
//   IFRAME SRC and LONGDESC; BACKGROUND of BODY, TABLE, TR, TD and TH;
//   SCRIPT, INPUT, EMBED and BGSOUND SRC; OBJECT DATA; and the address in
//   the CONTENT of <META HTTP-EQUIV="refresh">.
// An address whose record has a copy in the mirror is replaced by the
// address of that copy relative to the page's copy (its fragment kept);
// every other address, a reference to the document itself (empty or only a
// fragment, such as "#top") included, and every byte outside the replaced
// attribute values, stays as it was. A BASE HREF is replaced by the mirror's folder
// for the directory it names, so that relative addresses resolve inside
// the mirror as they did on the web, and the replaced addresses are
// relative to that folder. A replaced value is written in the quotes it
// had (in double quotes when it had none), escaped for HTML.
//
// Form actions are left alone (a copy cannot answer a form). Attributes of
// tags that the HTML5 tree builder drops (a FRAMESET after the body has
// begun, a repeated attribute) stay as they were, as a browser of today
// ignores them too. A page beyond the limits of html_tree.h is left as it
// is. The same reading gives the page's title and text (page_text.h).
#ifndef ZEVRO_EXPORTER_MIRROR_PAGE_REWRITER_H_
#define ZEVRO_EXPORTER_MIRROR_PAGE_REWRITER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "exporter/mirror/mirror_layout.h"
#include "exporter/search/page_text.h"

namespace zevro::exporter {

// What the mirror holds, as a page rewriter asks for it.
class PageLinks {
 public:
  virtual ~PageLinks() = default;
  // The copy of the record that the normalised address `key` names, or
  // nullptr when the mirror has none.
  virtual const CopyPlace* CopyOf(const std::string& key) const = 0;
  // The folder for the directory of the normalised address `key`.
  virtual Folder FolderOfDirectory(const std::string& key) const = 0;
};

// One replaced attribute value: the bytes [offset, offset + length) of the
// page became `text`.
struct PageEdit {
  size_t offset = 0;
  size_t length = 0;
  std::string text;
};

struct RewrittenPage {
  std::string bytes;            // the page as the mirror holds it
  std::vector<PageEdit> edits;  // in the order of the page
  PageText text;                // its title and text, as read as Windows-1252
  bool read = false;            // false when the page was too large to be read
};

// Rewrites the page `page` of the address `page_url` (as stored) whose copy
// lies in `page_folder`.
RewrittenPage RewritePage(std::string_view page, std::string_view page_url,
                          const Folder& page_folder, const PageLinks& links);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_MIRROR_PAGE_REWRITER_H_
