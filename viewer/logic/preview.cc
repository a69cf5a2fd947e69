/*
 * Sorts a cached file into a kind of view and prepares what that view shows. KindOf chooses from
 * the record's row alone; PageWithinBounds and HoldsLongUnbrokenRun pass over the bytes once and
 * stop at the first bound exceeded. PreparePage gives the rewriter a PreviewLinks, which names
 * addresses by their row in CacheAddresses or by their place in a list of missing ones, and
 * ParseLinkName reads such a name back. A row number is an index into the vector CacheAddresses
 * was built from, so that vector must keep its order while the names are in use.
 */
#include "viewer/logic/preview.h"

#include <algorithm>
#include <charconv>

#include "exporter/common/url_resolver.h"
#include "exporter/mirror/mirror_layout.h"
#include "exporter/mirror/page_rewriter.h"
#include "platform/ascii_case.h"

namespace zevro::viewer {
namespace {

constexpr std::string_view kImageEndings[] = {".gif", ".jpg", ".jpeg", ".png", ".xbm", ".bmp"};
constexpr std::string_view kTextEndings[] = {".txt", ".text", ".asc"};
constexpr char kInCacheMark = 'c';
constexpr char kMissingMark = 'u';

bool EndsWithAny(std::string_view name, const auto& endings) {
  return std::any_of(std::begin(endings), std::end(endings),
                     [name](std::string_view ending) { return name.ends_with(ending); });
}

// The pages' links as the page rewriter asks for them: every address gets
// a place of its own, named by what it leads to.
class PreviewLinks final : public exporter::PageLinks {
 public:
  PreviewLinks(const CacheAddresses& addresses, std::vector<std::string>& missing)
      : addresses_(addresses), missing_(missing) {}

  // Numbers a missing address by the list's size before it is added: with two entries there, the
  // next becomes "u2" and sits at index 2. An address met again gets its first name and is not
  // listed twice.
  const exporter::CopyPlace* CopyOf(const std::string& key) const override {
    const auto known = places_.find(key);
    if (known != places_.end()) return &known->second;
    std::string name;
    if (std::optional<size_t> row = addresses_.RowOf(key)) {
      name = kInCacheMark + std::to_string(*row);
    } else {
      name = kMissingMark + std::to_string(missing_.size());
      missing_.push_back(key);
    }
    return &places_.emplace(key, exporter::CopyPlace{{}, name}).first->second;
  }
  exporter::Folder FolderOfDirectory(const std::string&) const override { return {}; }

 private:
  const CacheAddresses& addresses_;
  std::vector<std::string>& missing_;
  // Nodes of an unordered_map keep their places as it grows.
  mutable std::unordered_map<std::string, exporter::CopyPlace> places_;
};

// The tag name at `at` (just after '<' or "</"), in lower case.
std::string_view TagName(std::string_view page, size_t at, std::string* buffer) {
  size_t end = at;
  // The longest nesting name, "blockquote", has 10 letters, so a name cut at 16 matches none of
  // them.
  while (end < page.size() && end - at < 16 &&
         ((page[end] >= 'a' && page[end] <= 'z') || (page[end] >= 'A' && page[end] <= 'Z'))) {
    ++end;
  }
  *buffer = AsciiLowered(page.substr(at, end - at));
  return *buffer;
}

bool IsNestingTag(std::string_view name) {
  static constexpr std::string_view kTags[] = {"table", "div",    "blockquote", "ul",   "ol",
                                               "dl",    "center", "font",       "span", "frameset"};
  return std::find(std::begin(kTags), std::end(kTags), name) != std::end(kTags);
}

}  // namespace

PreviewKind KindOf(const RecordRow& row) {
  if (!row.HasFile()) return PreviewKind::kNoFile;
  if (row.page) return PreviewKind::kPage;
  // The name's ending counts when the media type is empty: "a.png" without a type is an image,
  // with "application/zip" it is shown in hex.
  const std::string type = exporter::MediaType(row.content_type);
  const std::string name = AsciiLowered(row.local_name);
  if (type.starts_with("image/") || (type.empty() && EndsWithAny(name, kImageEndings))) {
    return PreviewKind::kImage;
  }
  if (type.starts_with("text/") || (type.empty() && EndsWithAny(name, kTextEndings))) {
    return PreviewKind::kText;
  }
  return PreviewKind::kHex;
}

bool PageWithinBounds(std::string_view page) {
  size_t tags = 0;
  size_t tables = 0;
  size_t depth = 0;
  std::string name;
  for (size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at + 1)) {
    // Each '<' counts as a tag, closing and stray ones too; the 20001st ends the scan.
    if (++tags > kMaxPageTags) return false;
    const bool closing = at + 1 < page.size() && page[at + 1] == '/';
    const std::string_view tag = TagName(page, at + (closing ? 2 : 1), &name);
    if (!IsNestingTag(tag)) continue;
    const bool table = tag == "table";
    if (closing) {
      // The counters are unsigned and would wrap below zero, so a closing tag without its opening
      // one leaves them at zero.
      if (depth > 0) --depth;
      if (table && tables > 0) --tables;
    } else {
      // A table counts towards both bounds: the ninth one open at once fails, as does the 101st
      // open nesting tag.
      if (++depth > kMaxNesting) return false;
      if (table && ++tables > kMaxTableNesting) return false;
    }
  }
  return true;
}

// Counts bytes, so a two-byte UTF-8 letter adds two. With `markup`, "ab<b>cd" is a run of 4.
bool HoldsLongUnbrokenRun(std::string_view text, bool markup) {
  size_t run = 0;
  bool in_tag = false;
  for (const char c : text) {
    if (in_tag) {
      in_tag = c != '>';
    } else if (markup && c == '<') {
      in_tag = true;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      run = 0;
    } else if (++run > kMaxUnbrokenRun) {
      return true;
    }
  }
  return false;
}

std::string HexDump(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t line = 0; line < bytes.size(); line += 16) {
    char offset[9];
    // Highest four bits first: at offset 0x1a0 the shifts run from 28 down to 0 and give
    // "000001a0".
    for (int i = 0; i < 8; ++i) offset[i] = kHex[(line >> (4 * (7 - i))) & 0xF];
    out.append(offset, 8);
    out += "  ";
    const std::string_view part = bytes.substr(line, 16);
    for (size_t i = 0; i < 16; ++i) {
      if (i < part.size()) {
        const auto b = static_cast<unsigned char>(part[i]);
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
        out += ' ';
      } else {
        // Three blanks stand for an absent byte, so the text column of a short last line stays
        // aligned.
        out += "   ";
      }
      if (i == 7) out += ' ';
    }
    out += " |";
    for (const char c : part) out += c >= 0x20 && c < 0x7F ? c : '.';
    out += "|\n";
  }
  return out;
}

CacheAddresses::CacheAddresses(const std::vector<RecordRow>& rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const RecordRow& row = rows[i];
    if (row.stale || row.post || !row.HasFile() || row.key.empty()) continue;
    // emplace leaves a key already there alone: of rows 4 and 9 with one key, row 4 is kept.
    rows_.emplace(row.key, i);
  }
}

std::optional<size_t> CacheAddresses::RowOf(const std::string& key) const {
  const auto found = rows_.find(key);
  if (found == rows_.end()) return std::nullopt;
  return found->second;
}

// Takes the whole name or nothing: "c12" gives row 12, while "c", "c-1", "c12x" and a number too
// large for size_t give nullopt. Whether the number is in range is left to the caller.
std::optional<LinkTarget> ParseLinkName(std::string_view name) {
  if (name.size() < 2 || (name[0] != kInCacheMark && name[0] != kMissingMark)) return std::nullopt;
  LinkTarget target;
  target.in_cache = name[0] == kInCacheMark;
  const char* end = name.data() + name.size();
  const auto [rest, error] = std::from_chars(name.data() + 1, end, target.number);
  if (error != std::errc() || rest != end) return std::nullopt;
  return target;
}

PreparedPage PreparePage(std::string_view page, std::string_view url,
                         const CacheAddresses& addresses, std::vector<std::string>* missing) {
  PreparedPage prepared;
  // `missing` must not be null; the numbering goes on from what the list already holds.
  const PreviewLinks links(addresses, *missing);
  exporter::RewrittenPage rewritten = exporter::RewritePage(page, url, {}, links);
  prepared.bytes = std::move(rewritten.bytes);
  prepared.title = std::move(rewritten.text.title);
  return prepared;
}

}  // namespace zevro::viewer
