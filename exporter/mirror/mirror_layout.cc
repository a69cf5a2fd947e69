#include "exporter/mirror/mirror_layout.h"

#include <algorithm>
#include <cstdint>

#include "exporter/common/url_resolver.h"
#include "platform/ascii_case.h"

namespace zevro::exporter {
namespace {

constexpr size_t kMaxNameBytes = 160;
constexpr size_t kCutNameBytes = 140;
constexpr size_t kMaxFolders = 32;
constexpr size_t kMaxFolderBytes = 1200;
constexpr std::string_view kEmptySegmentName = "%";
constexpr std::string_view kIndexName = "index";
constexpr std::string_view kHashMark = "%%";
constexpr char kHex[] = "0123456789ABCDEF";

// The extensions a content type asks for; the first is the one added.
struct TypeExtensions {
  std::string_view type;
  std::string_view extensions[3];
};
constexpr TypeExtensions kTypeExtensions[] = {
    {"text/html", {".html", ".htm"}},
    {"image/gif", {".gif"}},
    {"image/jpeg", {".jpg", ".jpeg", ".jpe"}},
    {"image/pjpeg", {".jpg", ".jpeg", ".jpe"}},
    {"image/png", {".png"}},
    {"image/x-xbitmap", {".xbm"}},
    {"text/css", {".css"}},
    {"application/x-javascript", {".js"}},
    {"application/javascript", {".js"}},
    {"text/javascript", {".js"}},
    {"text/plain", {".txt"}},
};

bool KeptInName(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-_.~!$&'()+,;=@").find(static_cast<char>(c)) != std::string_view::npos;
}

bool KeptInHref(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

uint64_t NameHash(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return hash;
}

// The name the rules give the bytes `raw` (see the header), before an
// extension or a clash suffix is added.
std::string EncodeName(std::string_view raw) {
  if (raw.empty()) return std::string(kEmptySegmentName);
  std::string name;
  name.reserve(raw.size() + 8);
  for (size_t i = 0; i < raw.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    const bool edge_dot = c == '.' && (i == 0 || i + 1 == raw.size());
    if (KeptInName(c) && !edge_dot) {
      name += static_cast<char>(c);
    } else {
      AppendPercentEncoded(c, &name);
    }
  }
  if (name.size() <= kMaxNameBytes) return name;
  size_t cut = kCutNameBytes;
  // Never inside an escape.
  if (name[cut - 1] == '%') {
    cut -= 1;
  } else if (name[cut - 2] == '%') {
    cut -= 2;
  }
  name.resize(cut);
  // A '.' now at the end would be dropped by some file systems.
  if (name.back() == '.') name.back() = '_';
  name += kHashMark;
  const uint64_t hash = NameHash(raw);
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 0xF];
  return name;
}

// `name` with the extension that `content_type` asks for, unless it has one
// of its extensions already.
std::string WithExtension(std::string name, std::string_view content_type) {
  const std::string type = MediaType(content_type);
  for (const TypeExtensions& known : kTypeExtensions) {
    if (known.type != type) continue;
    const std::string lowered = AsciiLowered(name);
    for (std::string_view extension : known.extensions) {
      if (!extension.empty() && lowered.ends_with(extension)) return name;
    }
    name += known.extensions[0];
    return name;
  }
  return name;
}

// `name` with "~n" before its extension.
std::string WithSuffix(std::string_view name, unsigned n) {
  const size_t dot = name.rfind('.');
  const size_t at = dot == std::string_view::npos || dot == 0 ? name.size() : dot;
  std::string suffixed(name.substr(0, at));
  suffixed += '~';
  suffixed += std::to_string(n);
  suffixed += name.substr(at);
  return suffixed;
}

// An address taken apart as the layout needs it: the site folder's name,
// the folder names and the file name, each as the rules give it.
struct AddressParts {
  std::string site;
  std::vector<std::string> folders;
  std::string leaf;
};

bool IsSchemeChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

AddressParts SplitAddress(std::string_view url) {
  AddressParts parts;
  size_t scheme_end = 0;
  while (scheme_end < url.size() && IsSchemeChar(url[scheme_end])) ++scheme_end;
  const bool has_scheme = scheme_end > 0 && scheme_end < url.size() && url[scheme_end] == ':';
  std::string_view rest = url;
  if (has_scheme && url.substr(scheme_end, 3) == "://") {
    const std::string scheme = AsciiLowered(url.substr(0, scheme_end));
    rest = url.substr(scheme_end + 3);
    const size_t authority_end = rest.find_first_of("/?#");
    const std::string authority = AsciiLowered(rest.substr(0, authority_end));
    parts.site = EncodeName(scheme == "http" ? authority : scheme + "://" + authority);
    rest =
        authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  } else if (has_scheme) {
    parts.site = EncodeName(AsciiLowered(url.substr(0, scheme_end + 1)));
    rest = url.substr(scheme_end + 1);
  } else {
    parts.site = std::string(kEmptySegmentName);
  }
  // The path up to the query or fragment; the rest goes with the last segment.
  const size_t tail_start = rest.find_first_of("?#");
  std::string_view path = rest.substr(0, tail_start);
  const std::string_view tail =
      tail_start == std::string_view::npos ? std::string_view() : rest.substr(tail_start);
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::vector<std::string_view> segments;
  for (size_t at = 0;;) {
    const size_t slash = path.find('/', at);
    segments.push_back(path.substr(at, slash == std::string_view::npos ? slash : slash - at));
    if (slash == std::string_view::npos) break;
    at = slash + 1;
  }
  // Folders while they fit; the segments beyond join the file name.
  size_t folder_bytes = 0;
  size_t kept = 0;
  for (; kept + 1 < segments.size(); ++kept) {
    std::string name = EncodeName(segments[kept]);
    folder_bytes += name.size();
    if (kept == kMaxFolders || folder_bytes > kMaxFolderBytes) break;
    parts.folders.push_back(std::move(name));
  }
  std::string leaf;
  for (size_t i = kept; i < segments.size(); ++i) {
    if (i > kept) leaf += '/';
    leaf += segments[i];
  }
  leaf += tail;
  parts.leaf = leaf.empty() ? std::string(kIndexName) : EncodeName(leaf);
  return parts;
}

void AppendHrefName(std::string_view name, std::string* out) {
  for (char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (KeptInHref(byte)) {
      *out += c;
    } else {
      AppendPercentEncoded(byte, out);
    }
  }
}

}  // namespace

namespace {

constexpr uint32_t kCopyMark = 0x80000000u;  // an owner that is a copy, not a folder
constexpr uint32_t kNone = ~0u;

uint64_t Mixed(uint64_t hash, uint32_t folder) { return (hash ^ folder) * 0x9E3779B97F4A7C15ULL; }

// The hash of `name` in `folder`, its ASCII letters in lower case when
// `folded`.
uint64_t HashIn(uint32_t folder, std::string_view name, bool folded) {
  uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (const char c : name) {
    const char byte = folded && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
  }
  return Mixed(hash, folder);
}

bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

// Inserts `value + 1` into the open table `table` at the first empty slot
// from `hash`.
void Insert(std::vector<uint32_t>& table, uint64_t hash, uint32_t value) {
  const size_t mask = table.size() - 1;
  size_t slot = hash & mask;
  while (table[slot] != 0) slot = (slot + 1) & mask;
  table[slot] = value + 1;
}

// The order of the entries of one folder in a walk of PathBefore: by their
// names' bytes, a folder's name as if followed by '/', which comes before
// every other byte.
bool EntryBefore(std::string_view a, bool a_folder, std::string_view b, bool b_folder) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  if (a.size() == b.size()) return a_folder && !b_folder;
  // The shorter name ends first; a folder's ends with its '/'.
  if (a.size() < b.size()) return a_folder || b[n] != '/';
  return !(b_folder || a[n] != '/');
}

}  // namespace

MirrorLayout::MirrorLayout() : children_(16, 0), taken_(16, 0) {
  nodes_.push_back(Node{0, Store(kSiteFolder), 0, static_cast<uint16_t>(kSiteFolder.size()), 0});
}

MirrorLayout::MirrorLayout(const std::vector<LayoutInput>& inputs) : MirrorLayout() {
  for (const LayoutInput& input : inputs) Add(input);
  Finish();
}

uint32_t MirrorLayout::Store(std::string_view text) {
  const uint32_t place = static_cast<uint32_t>(names_.size());
  names_.append(text);
  return place;
}

std::string_view MirrorLayout::OwnerName(uint32_t owner) const {
  if ((owner & kCopyMark) != 0) {
    const Copy& copy = copies_[owner & ~kCopyMark];
    return Text(copy.name, copy.name_size);
  }
  return PlacedName(owner);
}

uint32_t MirrorLayout::OwnerFolder(uint32_t owner) const {
  return (owner & kCopyMark) != 0 ? copies_[owner & ~kCopyMark].folder : nodes_[owner].parent;
}

bool MirrorLayout::Taken(uint32_t folder, std::string_view name) const {
  const size_t mask = taken_.size() - 1;
  for (size_t slot = HashIn(folder, name, true) & mask; taken_[slot] != 0;
       slot = (slot + 1) & mask) {
    const uint32_t owner = taken_[slot] - 1;
    if (OwnerFolder(owner) == folder && EqualFolded(OwnerName(owner), name)) return true;
  }
  return false;
}

void MirrorLayout::GrowTaken() {
  if ((taken_count_ + 1) * 4 < taken_.size() * 3) return;
  std::vector<uint32_t> bigger(taken_.size() * 2, 0);
  for (const uint32_t entry : taken_) {
    if (entry == 0) continue;
    const uint32_t owner = entry - 1;
    Insert(bigger, HashIn(OwnerFolder(owner), OwnerName(owner), true), owner);
  }
  taken_.swap(bigger);
}

std::string MirrorLayout::Take(uint32_t folder, const std::string& wanted) const {
  std::string placed = wanted;
  for (unsigned n = 2; Taken(folder, placed); ++n) placed = WithSuffix(wanted, n);
  return placed;
}

uint32_t MirrorLayout::FindFolder(uint32_t parent, std::string_view name) const {
  const size_t mask = children_.size() - 1;
  for (size_t slot = HashIn(parent, name, false) & mask; children_[slot] != 0;
       slot = (slot + 1) & mask) {
    const uint32_t node = children_[slot] - 1;
    if (nodes_[node].parent == parent &&
        Text(nodes_[node].rules, nodes_[node].rules_size) == name) {
      return node;
    }
  }
  return kNone;
}

uint32_t MirrorLayout::FolderNode(uint32_t parent, std::string_view name) {
  if (const uint32_t found = FindFolder(parent, name); found != kNone) return found;
  const std::string placed = Take(parent, std::string(name));
  Node node;
  node.parent = parent;
  node.rules = Store(name);
  node.rules_size = static_cast<uint16_t>(name.size());
  node.name = placed == name ? node.rules : Store(placed);
  node.name_size = static_cast<uint16_t>(placed.size());
  const uint32_t id = static_cast<uint32_t>(nodes_.size());
  nodes_.push_back(node);
  if ((nodes_.size() + 1) * 4 >= children_.size() * 3) {
    std::vector<uint32_t> bigger(children_.size() * 2, 0);
    for (uint32_t n = 1; n < id; ++n) {
      Insert(bigger, HashIn(nodes_[n].parent, Text(nodes_[n].rules, nodes_[n].rules_size), false),
             n);
    }
    children_.swap(bigger);
  }
  Insert(children_, HashIn(parent, name, false), id);
  GrowTaken();
  Insert(taken_, HashIn(parent, placed, true), id);
  ++taken_count_;
  return id;
}

void MirrorLayout::Add(const LayoutInput& input) {
  // Folders first, so that a file never takes the name a folder needs. A
  // folder keeps the name it was placed with.
  const AddressParts parts = SplitAddress(input.url);
  uint32_t node = FolderNode(0, parts.site);
  for (const std::string& folder : parts.folders) node = FolderNode(node, folder);
  const std::string leaf = WithExtension(parts.leaf, input.content_type);
  copies_.push_back(Copy{node, Store(leaf), static_cast<uint16_t>(leaf.size())});
}

void MirrorLayout::Finish() {
  if (finished_) return;
  finished_ = true;
  for (size_t i = 0; i < copies_.size(); ++i) {
    Copy& copy = copies_[i];
    const std::string wanted(Text(copy.name, copy.name_size));
    const std::string placed = Take(copy.folder, wanted);
    if (placed != wanted) {
      copy.name = Store(placed);
      copy.name_size = static_cast<uint16_t>(placed.size());
    }
    const uint32_t owner = static_cast<uint32_t>(i) | kCopyMark;
    GrowTaken();
    Insert(taken_, HashIn(copy.folder, placed, true), owner);
    ++taken_count_;
  }
  // The names in use are needed no more.
  std::vector<uint32_t>().swap(taken_);
}

CopyPlace MirrorLayout::PlaceOf(size_t index) const {
  CopyPlace place;
  for (uint32_t node = copies_[index].folder; node != 0; node = nodes_[node].parent) {
    place.folder.emplace_back(PlacedName(node));
  }
  std::reverse(place.folder.begin(), place.folder.end());
  place.name = NameOf(index);
  return place;
}

std::string_view MirrorLayout::NameOf(size_t index) const {
  return Text(copies_[index].name, copies_[index].name_size);
}

Folder MirrorLayout::FolderOfDirectory(std::string_view url) const {
  const AddressParts parts = SplitAddress(url);
  // The last segment names a file, not a folder: only the folders count.
  Folder folder;
  uint32_t at = 0;
  bool placed = true;
  auto step = [&](const std::string& name) {
    if (placed) {
      const uint32_t found = FindFolder(at, name);
      if (found != kNone) {
        at = found;
        folder.emplace_back(PlacedName(at));
        return;
      }
      placed = false;
    }
    folder.push_back(name);
  };
  step(parts.site);
  for (const std::string& name : parts.folders) step(name);
  return folder;
}

void MirrorLayout::ForEachPathInOrder(
    const std::function<void(size_t index, const std::string& path)>& visit) const {
  // The entries of each folder: its folders (nodes) and its copies, the
  // latter marked.
  std::vector<uint32_t> start(nodes_.size() + 1, 0);
  for (size_t n = 1; n < nodes_.size(); ++n) ++start[nodes_[n].parent + 1];
  for (const Copy& copy : copies_) ++start[copy.folder + 1];
  for (size_t n = 0; n < nodes_.size(); ++n) start[n + 1] += start[n];
  std::vector<uint32_t> entries(start.back());
  std::vector<uint32_t> filled(start.begin(), start.end() - 1);
  for (uint32_t n = 1; n < nodes_.size(); ++n) entries[filled[nodes_[n].parent]++] = n;
  for (uint32_t i = 0; i < copies_.size(); ++i)
    entries[filled[copies_[i].folder]++] = i | kCopyMark;
  std::vector<uint32_t>().swap(filled);
  auto before = [this](uint32_t a, uint32_t b) {
    return EntryBefore(OwnerName(a), (a & kCopyMark) == 0, OwnerName(b), (b & kCopyMark) == 0);
  };
  for (size_t n = 0; n < nodes_.size(); ++n) {
    std::sort(entries.begin() + start[n], entries.begin() + start[n + 1], before);
  }
  // A walk from the site folder, its path kept as it goes.
  struct Step {
    uint32_t node;
    uint32_t next;  // the next of its entries
    size_t path_size;
  };
  std::string path(kSiteFolder);
  std::vector<Step> walk = {{0, start[0], path.size()}};
  while (!walk.empty()) {
    Step& step = walk.back();
    if (step.next == start[step.node + 1]) {
      walk.pop_back();
      continue;
    }
    const uint32_t entry = entries[step.next++];
    path.resize(step.path_size);
    path += '/';
    path += OwnerName(entry);
    if ((entry & kCopyMark) != 0) {
      visit(entry & ~kCopyMark, path);
    } else {
      walk.push_back({entry, start[entry], path.size()});
    }
  }
}

std::string RelativeHref(const Folder& from, const Folder& to, std::string_view name) {
  size_t common = 0;
  while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
  std::string href;
  for (size_t i = common; i < from.size(); ++i) href += "../";
  for (size_t i = common; i < to.size(); ++i) {
    AppendHrefName(to[i], &href);
    href += '/';
  }
  AppendHrefName(name, &href);
  if (href.empty()) href = "./";
  return href;
}

std::string MirrorHref(const CopyPlace& place) {
  std::string href(kSiteFolder);
  for (const std::string& folder : place.folder) {
    href += '/';
    AppendHrefName(folder, &href);
  }
  href += '/';
  AppendHrefName(place.name, &href);
  return href;
}

}  // namespace zevro::exporter
