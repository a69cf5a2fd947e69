// Any addresses and any page for the mirror: the input is addresses, one a
// line, a zero byte, then the page; the first address is the page's own.
// Invariants: every placed name is a single component of at most 200 bytes
// and no two copies share a path, not even case-blind; the rewritten page
// is the page's bytes with its edits, which lie in order within the page,
// each a value that cannot end its quotes or its tag; an unread page is
// copied as it is; the title is at most kMaxTitleChars characters.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "exporter/common/url_resolver.h"
#include "exporter/mirror/mirror_layout.h"
#include "exporter/mirror/page_rewriter.h"
#include "platform/ascii_case.h"
#include "platform/output_tree.h"

namespace {

using namespace zevro::exporter;

constexpr size_t kMaxAddresses = 16;

void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

class Links final : public PageLinks {
 public:
  explicit Links(const MirrorLayout& layout) : layout_(layout) {}
  void Add(const std::string& key, size_t index) { copies_.emplace(key, index); }
  // Valid until the next call, as the mirror's own.
  const CopyPlace* CopyOf(const std::string& key) const override {
    const auto found = copies_.find(key);
    if (found == copies_.end()) return nullptr;
    place_ = layout_.PlaceOf(found->second);
    return &place_;
  }
  Folder FolderOfDirectory(const std::string& key) const override {
    return layout_.FolderOfDirectory(key);
  }

 private:
  const MirrorLayout& layout_;
  std::map<std::string, size_t> copies_;
  mutable CopyPlace place_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t zero = input.find('\0');
  const std::string_view head = input.substr(0, zero);
  const std::string_view page = zero == std::string_view::npos ? "" : input.substr(zero + 1);
  std::vector<std::string> urls;
  for (size_t at = 0; at <= head.size() && urls.size() < kMaxAddresses;) {
    const size_t end = std::min(head.find('\n', at), head.size());
    urls.emplace_back(head.substr(at, end - at));
    at = end + 1;
  }
  std::vector<LayoutInput> inputs;
  for (size_t i = 0; i < urls.size(); ++i) {
    inputs.push_back({urls[i], i % 2 == 0 ? "text/html" : "image/gif"});
  }
  const MirrorLayout layout(inputs);
  Links links(layout);
  std::set<std::string> paths;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const CopyPlace& place = layout.PlaceOf(i);
    std::string path;
    for (const std::string& folder : place.folder) {
      if (!zevro::IsSingleComponent(folder) || folder.size() > 200) Fail("a folder name");
      path += zevro::AsciiLowered(folder) + "/";
    }
    if (!zevro::IsSingleComponent(place.name) || place.name.size() > 200) Fail("a file name");
    if (!paths.insert(path + zevro::AsciiLowered(place.name)).second) Fail("two copies, one path");
    if (std::optional<std::string> key = UrlKey(urls[i])) links.Add(*key, i);
  }

  const RewrittenPage rewritten = RewritePage(page, urls[0], layout.PlaceOf(0).folder, links);
  if (!rewritten.read && rewritten.bytes != page) Fail("an unread page changed");
  std::string rebuilt;
  size_t at = 0;
  for (const PageEdit& edit : rewritten.edits) {
    if (edit.offset < at || edit.offset + edit.length > page.size()) Fail("an edit out of place");
    if (edit.text.find_first_of("<>'") != std::string::npos) Fail("an edit ends its tag");
    const size_t quotes = static_cast<size_t>(std::count(edit.text.begin(), edit.text.end(), '"'));
    if (quotes != 0 && (quotes != 2 || edit.text.front() != '"' || edit.text.back() != '"')) {
      Fail("an edit ends its quotes");
    }
    rebuilt.append(page.substr(at, edit.offset - at));
    rebuilt += edit.text;
    at = edit.offset + edit.length;
  }
  rebuilt.append(page.substr(at));
  if (rebuilt != rewritten.bytes) Fail("bytes outside the edits changed");
  size_t chars = 0;
  for (const char c : rewritten.text.title) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (chars > kMaxTitleChars) Fail("a title too long");
  return 0;
}
