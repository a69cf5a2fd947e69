/*
 * Works on two forms of one page at once: a UTF-8 copy that gumbo parses, and the original bytes
 * that the result is cut from. RewritePage builds the copy and its tree, Walk collects the
 * attributes that hold addresses, and a Rewriter turns each new value into an edit at a place in
 * the original bytes. Finish then splices these edits into a copy of the page. The tree's
 * attributes point into the UTF-8 text, so that text must stay alive and unmoved until the last
 * Replace has run.
 */
#include "exporter/mirror/page_rewriter.h"

#include <gumbo.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_set>

#include "exporter/common/url_resolver.h"
#include "exporter/common/utf8_text.h"
#include "exporter/search/html_tree.h"
#include "platform/ansi.h"
#include "platform/ascii_case.h"
#include "shared/html_text.h"

namespace zevro::exporter {
namespace {

// The attributes that hold an address, by tag.
struct UrlAttribute {
  GumboTag tag;
  std::string_view name;  // as gumbo gives it, in lower case
};
constexpr UrlAttribute kUrlAttributes[] = {
    {GUMBO_TAG_A, "href"},           {GUMBO_TAG_AREA, "href"},       {GUMBO_TAG_LINK, "href"},
    {GUMBO_TAG_IMG, "src"},          {GUMBO_TAG_IMG, "lowsrc"},      {GUMBO_TAG_IMG, "dynsrc"},
    {GUMBO_TAG_IMG, "longdesc"},     {GUMBO_TAG_FRAME, "src"},       {GUMBO_TAG_FRAME, "longdesc"},
    {GUMBO_TAG_IFRAME, "src"},       {GUMBO_TAG_IFRAME, "longdesc"}, {GUMBO_TAG_BODY, "background"},
    {GUMBO_TAG_TABLE, "background"}, {GUMBO_TAG_TR, "background"},   {GUMBO_TAG_TD, "background"},
    {GUMBO_TAG_TH, "background"},    {GUMBO_TAG_SCRIPT, "src"},      {GUMBO_TAG_INPUT, "src"},
    {GUMBO_TAG_EMBED, "src"},        {GUMBO_TAG_BGSOUND, "src"},     {GUMBO_TAG_OBJECT, "data"},
};

bool HoldsUrl(GumboTag tag, std::string_view name) {
  for (const UrlAttribute& known : kUrlAttributes) {
    if (known.tag == tag && known.name == name) return true;
  }
  return false;
}

// The page as UTF-8, with the place of each of its bytes in it.
struct Utf8Page {
  std::string text;
  std::vector<size_t> start;  // start[i]: where byte i begins; start[size] = text.size()

  // The page byte at which UTF-8 offset `offset` begins.
  size_t PageOffset(size_t offset) const {
    // `start` never decreases, so a binary search will do. For the bytes "aéb" it is {0, 1, 3, 4}:
    // offset 3 gives byte 2, and offset 4, the end of the text, gives 3, the size of the page.
    return static_cast<size_t>(std::lower_bound(start.begin(), start.end(), offset) -
                               start.begin());
  }
};

Utf8Page ToUtf8(std::string_view page) {
  Utf8Page utf8;
  utf8.text.reserve(page.size() + page.size() / 8);
  utf8.start.reserve(page.size() + 1);
  for (size_t i = 0; i < page.size(); ++i) {
    utf8.start.push_back(utf8.text.size());
    if (static_cast<unsigned char>(page[i]) < 0x80) {
      utf8.text += page[i];
    } else {
      // Converting one byte at a time keeps exactly one entry of `start` per page byte, however
      // many UTF-8 bytes come out.
      AppendAnsiAsUtf8(page.substr(i, 1), &utf8.text);
    }
  }
  // The extra entry lets the end of a value that closes the text map to page.size().
  utf8.start.push_back(utf8.text.size());
  return utf8;
}

// An attribute's value as an address text: the page's own bytes where the
// value holds only characters of the code page, else its UTF-8 bytes.
std::string AddressText(std::string_view value) {
  // Gumbo has already decoded character references, so a value can hold characters that no byte of
  // the page could, such as a Cyrillic letter written as a number. The conversion then gives
  // nothing and the UTF-8 bytes serve instead.
  std::optional<std::string> ansi = Utf8ToAnsi(value);
  return ansi ? std::move(*ansi) : std::string(value);
}

// The address in a refresh's CONTENT ("5; URL=page.htm"): where it begins
// in the value, or npos.
size_t RefreshAddressStart(std::string_view content) {
  // In "5; URL=page.htm" the delay ends at 1, the separator and space bring `at` to 3, and "URL="
  // brings it to 7, where the address begins.
  size_t at = 0;
  auto skip_spaces = [&] {
    while (at < content.size() && static_cast<unsigned char>(content[at]) <= 0x20) ++at;
  };
  skip_spaces();
  while (at < content.size() && ((content[at] >= '0' && content[at] <= '9') || content[at] == '.'))
    ++at;
  skip_spaces();
  // A delay without a separator, such as "5", names no address. The delay itself may be missing,
  // since the loop above accepts no digits at all.
  if (at >= content.size() || (content[at] != ';' && content[at] != ',')) return std::string::npos;
  ++at;
  skip_spaces();
  if (content.size() - at >= 3 && EqualIgnoringAsciiCase(content.substr(at, 3), "url")) {
    // A separate position, so that `at` moves only once the '=' is found. In "0; urls.htm" the
    // "url" belongs to the address, which still starts at 3.
    size_t after = at + 3;
    while (after < content.size() && static_cast<unsigned char>(content[after]) <= 0x20) ++after;
    if (after < content.size() && content[after] == '=') {
      at = after + 1;
      skip_spaces();
    }
  }
  if (at < content.size() && (content[at] == '\'' || content[at] == '"')) ++at;
  return at < content.size() ? at : std::string::npos;
}

// The pointers lead into the gumbo tree and are valid only while it lives.
struct Found {
  GumboAttribute* base = nullptr;  // the first BASE HREF
  std::vector<GumboAttribute*> urls;
  std::vector<GumboAttribute*> refreshes;  // CONTENT of a refresh
};

// Walks the tree without recursion, in the order of the page.
Found Walk(GumboNode* root) {
  Found found;
  std::unordered_set<const char*> seen;  // elements cloned by the tree builder share values
  std::vector<GumboNode*> stack = {root};
  while (!stack.empty()) {
    GumboNode* node = stack.back();
    stack.pop_back();
    const GumboVector* children = nullptr;
    if (node->type == GUMBO_NODE_DOCUMENT) {
      children = &node->v.document.children;
    } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
      GumboElement& element = node->v.element;
      children = &element.children;
      // Settled before the attributes are looped over, because CONTENT may stand before HTTP-EQUIV
      // in the tag.
      const bool refresh = element.tag == GUMBO_TAG_META &&
                           EqualIgnoringAsciiCase(AttributeValue(element, "http-equiv"), "refresh");
      for (unsigned i = 0; i < element.attributes.length; ++i) {
        auto* attribute = static_cast<GumboAttribute*>(element.attributes.data[i]);
        const std::string_view name = attribute->name;
        const bool base = element.tag == GUMBO_TAG_BASE && name == "href";
        const bool url = HoldsUrl(element.tag, name);
        const bool content = refresh && name == "content";
        if (!base && !url && !content) continue;
        // Keyed by where the value lies in the input, not by the attribute object: an A element
        // that the tree builder reopens has a second object for the same bytes, and those must be
        // edited once.
        if (!seen.insert(attribute->original_value.data).second) continue;
        if (base) {
          if (found.base == nullptr) found.base = attribute;
        } else if (url) {
          found.urls.push_back(attribute);
        } else {
          found.refreshes.push_back(attribute);
        }
      }
    }
    if (children == nullptr) continue;
    // Pushed last to first, so that the first child is popped first. Page order decides which BASE
    // HREF counts.
    for (unsigned i = children->length; i > 0; --i) {
      stack.push_back(static_cast<GumboNode*>(children->data[i - 1]));
    }
  }
  return found;
}

class Rewriter {
 public:
  Rewriter(std::string_view page, const Utf8Page& utf8) : page_(page), utf8_(utf8) {}

  // The page bytes of an attribute's value without its quotes, and the
  // quote; false when gumbo's value does not lie in the page.
  bool ValueRange(const GumboAttribute& attribute, size_t* begin, size_t* end, char* quote) const {
    const GumboStringPiece& raw = attribute.original_value;
    // Compared as integers because the value may point outside the text, where comparing pointers
    // has no defined order. The test for data < first comes before the subtraction, which would
    // otherwise wrap.
    const auto first = reinterpret_cast<uintptr_t>(utf8_.text.data());
    const auto data = reinterpret_cast<uintptr_t>(raw.data);
    if (raw.data == nullptr || raw.length == 0 || data < first ||
        data - first + raw.length > utf8_.text.size()) {
      return false;
    }
    size_t from = data - first;
    size_t to = from + raw.length;
    *quote = 0;
    if (raw.data[0] == '"' || raw.data[0] == '\'') {
      *quote = raw.data[0];
      ++from;
      // The check on the range keeps a lone quote from being taken off twice. For "é.htm" in
      // quotes at text offset 10, the raw length is 8 and the range becomes 11 to 17; with no
      // wider character before it, that is page bytes 11 to 16.
      if (to > from && raw.data[raw.length - 1] == *quote) --to;
    }
    *begin = utf8_.PageOffset(from);
    *end = utf8_.PageOffset(to);
    return *begin <= *end && *end <= page_.size();
  }

  // Replaces the value of `attribute` by `text` (already a whole value).
  void Replace(const GumboAttribute& attribute, std::string_view text) {
    size_t begin = 0;
    size_t end = 0;
    char quote = 0;
    // A value whose place is unknown gets no edit and stays as written.
    if (!ValueRange(attribute, &begin, &end, &quote)) return;
    PageEdit edit;
    edit.offset = begin;
    edit.length = end - begin;
    if (quote == 0) edit.text += '"';
    // Apostrophes are escaped too, because the value may stand in single quotes that lie outside
    // the edit.
    AppendHtmlEscaped(text, Apostrophes::kEscaped, &edit.text);
    if (quote == 0) edit.text += '"';
    edits_.push_back(std::move(edit));
  }

  RewrittenPage Finish(PageText text) {
    // Edits arrive as the base, then the addresses, then the refreshes. The splice below copies
    // forward only and needs them by offset.
    std::sort(edits_.begin(), edits_.end(),
              [](const PageEdit& a, const PageEdit& b) { return a.offset < b.offset; });
    RewrittenPage result;
    result.read = true;
    result.text = std::move(text);
    size_t at = 0;
    for (PageEdit& edit : edits_) {
      if (edit.offset < at) continue;  // never two edits over one byte
      result.bytes.append(page_.substr(at, edit.offset - at));
      result.bytes += edit.text;
      at = edit.offset + edit.length;
      result.edits.push_back(std::move(edit));
    }
    // The rest after the last edit, or the whole page when there was none.
    result.bytes.append(page_.substr(at));
    return result;
  }

 private:
  std::string_view page_;
  const Utf8Page& utf8_;
  std::vector<PageEdit> edits_;
};

}  // namespace

RewrittenPage RewritePage(std::string_view page, std::string_view page_url,
                          const Folder& page_folder, const PageLinks& links) {
  if (TooLargeToParse(page)) {
    // `read` stays false, and the edits and text stay empty.
    RewrittenPage unread;
    unread.bytes = std::string(page);
    return unread;
  }
  const Utf8Page utf8 = ToUtf8(page);
  const HtmlTree tree(utf8.text);
  Found found = Walk(tree.root());
  Rewriter rewriter(page, utf8);
  PageText text = TextOfTree(tree.root());

  std::string base(page_url);
  Folder from = page_folder;
  if (found.base != nullptr) {
    const std::optional<ResolvedUrl> resolved =
        ResolveReference(page_url, AddressText(found.base->value));
    if (!resolved)
      return rewriter.Finish(std::move(text));  // a base no link can be resolved against
    // From here on two folders are in play: the BASE HREF itself is written relative to the page's
    // folder, but the other addresses relative to `from`, as a browser resolves them against the
    // new base. Resolving still uses the web address in `base`.
    base = resolved->key;
    from = links.FolderOfDirectory(resolved->key);
    rewriter.Replace(*found.base, RelativeHref(page_folder, from, ""));
  }
  auto href_for = [&](std::string_view address) -> std::optional<std::string> {
    const std::optional<ResolvedUrl> resolved = ResolveReference(base, AddressText(address));
    // A reference to the page itself stays as written.
    if (!resolved || resolved->same_document) return std::nullopt;
    const CopyPlace* place = links.CopyOf(resolved->key);
    // Without a value the caller makes no edit, so an address that has no copy keeps its original
    // bytes.
    if (place == nullptr) return std::nullopt;
    return RelativeHref(from, place->folder, place->name) + resolved->fragment;
  };
  for (const GumboAttribute* attribute : found.urls) {
    if (std::optional<std::string> href = href_for(attribute->value)) {
      rewriter.Replace(*attribute, *href);
    }
  }
  for (const GumboAttribute* attribute : found.refreshes) {
    const std::string content = attribute->value;
    const size_t start = RefreshAddressStart(content);
    if (start == std::string::npos) continue;
    std::string address = content.substr(start);
    if (!address.empty() && (address.back() == '\'' || address.back() == '"')) address.pop_back();
    if (std::optional<std::string> href = href_for(address)) {
      // The whole value is replaced, so the part before the address is written again: "5; URL="
      // and then the new address. That part can hold only ASCII, so it is the same in the page's
      // encoding.
      rewriter.Replace(*attribute, content.substr(0, start) + *href);
    }
  }
  return rewriter.Finish(std::move(text));
}

}  // namespace zevro::exporter
