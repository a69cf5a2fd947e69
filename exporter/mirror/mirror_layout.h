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
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// The places of the copies, kept compactly (every name once, in one block
// of bytes; about 30 bytes a copy besides its names), so that a mirror of
// hundreds of thousands of records needs little memory. Copies are added in
// the records' order: each one's folders are placed at once, its file name
// when Finish places every file.
class MirrorLayout {
 public:
  MirrorLayout();
  // Adds and places the copy of every input, in order.
  explicit MirrorLayout(const std::vector<LayoutInput>& inputs);

  // Adds the copy of the next input; its folders are placed now.
  void Add(const LayoutInput& input);
  // Places every file, in the order added. Called once, after the last Add.
  void Finish();

  size_t size() const { return copies_.size(); }

  // The place of the copy of input `index`.
  CopyPlace PlaceOf(size_t index) const;
  // Its file name.
  std::string_view NameOf(size_t index) const;

  // The folder that holds the copies of the directory of the absolute
  // address `url` (its path up to the last '/'): the folders placed for
  // the records where they exist, the names the rules give elsewhere.
  Folder FolderOfDirectory(std::string_view url) const;

  // Hands every copy's path below the site folder's parent ("site/" and
  // its names) to `visit` with its index, in the order of a walk that
  // takes the names of a folder in byte order and a folder's contents
  // right after its name.
  void ForEachPathInOrder(
      const std::function<void(size_t index, const std::string& path)>& visit) const;

 private:
  struct Node {
    uint32_t parent = 0;
    uint32_t name = 0;   // as placed, a place in names_
    uint32_t rules = 0;  // the name the rules give, a place in names_
    uint16_t name_size = 0;
    uint16_t rules_size = 0;
  };
  struct Copy {
    uint32_t folder = 0;
    uint32_t name = 0;  // a place in names_
    uint16_t name_size = 0;
  };

  std::string_view Text(uint32_t place, uint16_t size) const {
    return std::string_view(names_).substr(place, size);
  }
  std::string_view PlacedName(uint32_t node) const {
    return Text(nodes_[node].name, nodes_[node].name_size);
  }
  uint32_t Store(std::string_view text);
  // The child folder of `parent` for the rules' name `name`, or ~0.
  uint32_t FindFolder(uint32_t parent, std::string_view name) const;
  // The same, placed when new.
  uint32_t FolderNode(uint32_t parent, std::string_view name);
  // `wanted`, or the first of "wanted~2", "wanted~3", ... (before its
  // extension) not yet in use in `folder`, whatever the case of its
  // letters.
  std::string Take(uint32_t folder, const std::string& wanted) const;
  bool Taken(uint32_t folder, std::string_view name) const;
  std::string_view OwnerName(uint32_t owner) const;
  uint32_t OwnerFolder(uint32_t owner) const;
  void GrowTaken();

  std::string names_;
  std::vector<Node> nodes_;  // nodes_[0] is the site folder itself
  std::vector<Copy> copies_;
  std::vector<uint32_t> children_;  // by (parent, rules' name): node + 1; 0 empty
  // The names in use, by (folder, name without regard to case): a node, or
  // a copy's index with its top bit set, plus one; 0 for an empty slot.
  // Dropped once every file is placed.
  std::vector<uint32_t> taken_;
  size_t taken_count_ = 0;
  bool finished_ = false;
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
