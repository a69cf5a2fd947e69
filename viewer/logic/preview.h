// What the viewer's preview shows of a record's cached file, and within
// which bounds, so that a hostile file cannot hang the window: the kind of
// view, the page with its links pointed at the cache itself, and the hex
// view of a file's first bytes. No Qt.
#ifndef ZEVRO_VIEWER_LOGIC_PREVIEW_H_
#define ZEVRO_VIEWER_LOGIC_PREVIEW_H_

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "viewer/logic/cache_rows.h"

namespace zevro::viewer {

enum class PreviewKind {
  kNoFile,  // the cached file is not there (or is no regular file)
  kImage,
  kPage,
  kText,
  kHex,  // anything else: its first bytes
};

// By the media type, else by the local name's ending.
PreviewKind KindOf(const RecordRow& row);

// The bounds of a preview. A page or text file is read up to its first
// kMaxPreviewBytes; a page with more tags or deeper nesting than below is
// shown as text instead. An image file larger than kMaxImageFileBytes, or
// with more pixels on a side than kMaxImageSide, is not decoded.
inline constexpr size_t kMaxPreviewBytes = 2 * 1024 * 1024;
inline constexpr size_t kMaxPageTags = 20000;
inline constexpr size_t kMaxTableNesting = 8;
inline constexpr size_t kMaxNesting = 100;
inline constexpr size_t kMaxImageFileBytes = 32 * 1024 * 1024;
inline constexpr int kMaxImageSide = 8192;
inline constexpr size_t kHexBytes = 4096;

// Whether `page` lies within the tag and nesting bounds above.
bool PageWithinBounds(std::string_view page);

// A text or page whose text holds a run of more than kMaxUnbrokenRun bytes
// without white space is wrapped anywhere, not only between words: Qt's
// breaking of a line within one word takes time that grows with the
// square of the word's length (minutes for 2 MiB).
inline constexpr size_t kMaxUnbrokenRun = 16 * 1024;

// Whether `text` holds such a run; with `markup`, the bytes from a '<' to
// the next '>' are not counted (nor do they end a run).
bool HoldsLongUnbrokenRun(std::string_view text, bool markup);

// Lines of 16 bytes: the offset, the bytes in hex, and the bytes that are
// printable ASCII ('.' for the others).
std::string HexDump(std::string_view bytes);

// The records that a page's links may lead to: the first live record of
// each normalised address whose cached file is there and that is no
// form's answer, as the mirror chooses its copies.
class CacheAddresses {
 public:
  explicit CacheAddresses(const std::vector<RecordRow>& rows);
  // The row of `key`, or nullopt.
  std::optional<size_t> RowOf(const std::string& key) const;

 private:
  std::unordered_map<std::string, size_t> rows_;
};

// A link target in a page prepared for the preview: the name its address
// was given ("c" and the row for a record in the cache, "u" and a number
// for an address that is not), parsed back.
struct LinkTarget {
  bool in_cache = false;
  size_t number = 0;  // the row, or the place in PreparedPage::missing
};
std::optional<LinkTarget> ParseLinkName(std::string_view name);

struct PreparedPage {
  std::string bytes;  // the page, its links renamed as above
  std::string title;
};

// `page` (of the address `url`) with every link, image, frame and
// background address resolved as the mirror resolves it (page_rewriter.h)
// and renamed as LinkTarget says; the addresses not in the cache are added
// to `missing`, which their numbers index.
PreparedPage PreparePage(std::string_view page, std::string_view url,
                         const CacheAddresses& addresses, std::vector<std::string>* missing);

}  // namespace zevro::viewer

#endif  // ZEVRO_VIEWER_LOGIC_PREVIEW_H_
