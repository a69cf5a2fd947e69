#include "exporter/mirror/mirror_layout.h"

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

std::string MirrorLayout::Node::Take(const std::string& wanted) {
  std::string placed = wanted;
  for (unsigned n = 2; !taken.insert(AsciiLowered(placed)).second; ++n) {
    placed = WithSuffix(wanted, n);
  }
  return placed;
}

size_t MirrorLayout::FolderNode(size_t parent, const std::string& name) {
  const auto found = nodes_[parent].folders.find(name);
  if (found != nodes_[parent].folders.end()) return found->second;
  std::string placed = nodes_[parent].Take(name);
  const size_t child = nodes_.size();
  nodes_[parent].folders.emplace(name, child);
  nodes_.push_back(Node{std::move(placed), {}, {}});
  return child;
}

MirrorLayout::MirrorLayout(const std::vector<LayoutInput>& inputs) {
  nodes_.push_back(Node{std::string(kSiteFolder), {}, {}});
  std::vector<std::string> leaves;
  std::vector<size_t> folder_of;
  leaves.reserve(inputs.size());
  folder_of.reserve(inputs.size());
  places_.reserve(inputs.size());
  // Folders first, so that a file never takes the name a folder needs. A
  // folder keeps the name it was placed with.
  for (const LayoutInput& input : inputs) {
    AddressParts parts = SplitAddress(input.url);
    CopyPlace place;
    size_t node = FolderNode(0, parts.site);
    place.folder.push_back(nodes_[node].name);
    for (const std::string& folder : parts.folders) {
      node = FolderNode(node, folder);
      place.folder.push_back(nodes_[node].name);
    }
    folder_of.push_back(node);
    leaves.push_back(WithExtension(std::move(parts.leaf), input.content_type));
    places_.push_back(std::move(place));
  }
  for (size_t i = 0; i < inputs.size(); ++i) places_[i].name = nodes_[folder_of[i]].Take(leaves[i]);
}

Folder MirrorLayout::FolderOfDirectory(std::string_view url) const {
  const AddressParts parts = SplitAddress(url);
  // The last segment names a file, not a folder: only the folders count.
  Folder folder;
  size_t at = 0;
  bool placed = true;
  auto step = [&](const std::string& name) {
    if (placed) {
      const auto found = nodes_[at].folders.find(name);
      if (found != nodes_[at].folders.end()) {
        at = found->second;
        folder.push_back(nodes_[at].name);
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
