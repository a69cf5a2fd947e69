// Where the copies of a mirror lie: below OUT_DIR/site, a folder per site,
// a folder per directory of the address's path, and the last segment of the
// path (with the query and fragment, when there are any) as the file name:
//   http://www.example.com/gids/index.htm?taal=nl
//     -> site/www.example.com/gids/index.htm%3Ftaal=nl.html
//
// Names. The bytes of the address as stored are kept where a file name on
// every common file system can hold them: ASCII letters and digits and
// - _ . ~ ! $ & ' ( ) + , ; = @. Every other byte, '%' itself included, is
// written as '%' and two upper-case hex digits, so that decoding a name
// once gives the address's bytes back, and no name holds '/', '\', a zero
// byte or a control character. A '.' at the start or the end of a name is
// written %2E (no hidden files, no "." or "..", nothing that a file system
// drops). An empty folder segment is the name "%", an empty last segment
// (an address that ends in '/') the name "index".
//
// The site folder: the host part (the authority) in lower case for http;
// for another scheme with "//", that scheme, "://" and the authority
// ("https%3A%2F%2Fwww.example.com"); for an address without "//", its
// scheme and colon ("about%3A"), or "%" when it has none.
//
// The file name ends in an extension that the content type asks for, so
// that a browser opening the copy from disk takes it for what it is: a
// text/html page whose name does not end in .htm or .html gets ".html"
// added; likewise .gif, .jpg, .png, .css, .js, .txt and .xbm.
//
// Lengths: a name of more than 160 bytes is cut to at most 140 and given
// "%%" and 16 hex digits of a hash of its whole text. At most 32 folders
// below the site folder, with at most 1200 bytes of names: deeper segments
// are joined, their '/' written %2F, into the file name.
//
// Clashes: the names in one folder are told apart without regard to the
// case of ASCII letters, so that every copy keeps its own file also on a
// case-blind file system. Folders are placed first, for every address in
// order, then the files; a name already taken in its folder (by a folder,
// or by a file earlier in order) gets "~2", "~3", ... before its extension.
// So no copy lands on another, and the same addresses in the same order
// give the same places.
#ifndef ZEVRO_EXPORTER_MIRROR_MIRROR_LAYOUT_H_
#define ZEVRO_EXPORTER_MIRROR_MIRROR_LAYOUT_H_

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "exporter/common/media_type.h"

namespace zevro::exporter {

// The folder of the mirror's site tree that holds the copies.
inline constexpr std::string_view kSiteFolder = "site";

// Folder names below the site folder, the site's first.
using Folder = std::vector<std::string>;

struct CopyPlace {
  Folder folder;
  std::string name;
};

struct LayoutInput {
  std::string_view url;           // as stored
  std::string_view content_type;  // as stored, or empty
};

class MirrorLayout {
 public:
  // Places the copy of every input, in order.
  explicit MirrorLayout(const std::vector<LayoutInput>& inputs);

  // The place of the copy of input `index`.
  const CopyPlace& PlaceOf(size_t index) const { return places_[index]; }

  // The folder that holds the copies of the directory of the absolute
  // address `url` (its path up to the last '/'): the folders placed for
  // the records where they exist, the names the rules give elsewhere.
  Folder FolderOfDirectory(std::string_view url) const;

 private:
  struct Node {
    std::string name;                       // as placed
    std::map<std::string, size_t> folders;  // by the name the rules give
    std::unordered_set<std::string> taken;  // names in use, letters in lower case

    // `wanted`, or the first of "wanted~2", "wanted~3", ... (before its
    // extension) not yet in use, whatever the case of its letters; taken.
    std::string Take(const std::string& wanted);
  };

  // The child folder of `parent` for the rules' name `name`, placed when new.
  size_t FolderNode(size_t parent, const std::string& name);

  std::vector<Node> nodes_;  // nodes_[0] is the site folder itself
  std::vector<CopyPlace> places_;
};

// The address of the file `name` in `to`, relative to a page whose base is
// the folder `from` (both below the site folder); with an empty `name`, the
// folder `to` itself, ending in '/' ("./" for `from`). Every byte of a name
// outside ASCII letters, digits and - . _ ~ is percent-encoded.
std::string RelativeHref(const Folder& from, const Folder& to, std::string_view name);

// The address of a copy relative to OUT_DIR: "site/" and its names.
std::string MirrorHref(const CopyPlace& place);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_MIRROR_MIRROR_LAYOUT_H_
