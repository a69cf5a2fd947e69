#include "exporter/mirror/page_rewriter.h"

#include <gumbo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <unordered_set>

#include "exporter/common/url_resolver.h"
#include "exporter/common/utf8_text.h"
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

// Gumbo's memory, every block on a list, so that all of it goes at once at
// the end: gumbo's own freeing of the tree recurses once per level of
// nesting, which a hostile page could make deep enough to end the stack.
class ParseMemory {
 public:
  ParseMemory() = default;
  ParseMemory(const ParseMemory&) = delete;
  ParseMemory& operator=(const ParseMemory&) = delete;
  ~ParseMemory() {
    while (head_ != nullptr) {
      Block* next = head_->next;
      std::free(head_);
      head_ = next;
    }
  }

  static void* Allocate(void* userdata, size_t size) {
    auto* memory = static_cast<ParseMemory*>(userdata);
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (block == nullptr) std::abort();  // as gumbo's own malloc would end it
    block->previous = nullptr;
    block->next = memory->head_;
    if (memory->head_ != nullptr) memory->head_->previous = block;
    memory->head_ = block;
    return block + 1;
  }

  static void Free(void* userdata, void* pointer) {
    if (pointer == nullptr) return;
    auto* memory = static_cast<ParseMemory*>(userdata);
    Block* block = static_cast<Block*>(pointer) - 1;
    if (block->previous != nullptr) {
      block->previous->next = block->next;
    } else {
      memory->head_ = block->next;
    }
    if (block->next != nullptr) block->next->previous = block->previous;
    std::free(block);
  }

 private:
  struct alignas(16) Block {
    Block* previous;
    Block* next;
  };
  Block* head_ = nullptr;
};

// The page as UTF-8, with the place of each of its bytes in it.
struct Utf8Page {
  std::string text;
  std::vector<size_t> start;  // start[i]: where byte i begins; start[size] = text.size()

  // The page byte at which UTF-8 offset `offset` begins.
  size_t PageOffset(size_t offset) const {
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
      AppendAnsiAsUtf8(page.substr(i, 1), &utf8.text);
    }
  }
  utf8.start.push_back(utf8.text.size());
  return utf8;
}

// An attribute's value as an address text: the page's own bytes where the
// value holds only characters of the code page, else its UTF-8 bytes.
std::string AddressText(std::string_view value) {
  std::optional<std::string> ansi = Utf8ToAnsi(value);
  return ansi ? std::move(*ansi) : std::string(value);
}

// The address in a refresh's CONTENT ("5; URL=page.htm"): where it begins
// in the value, or npos.
size_t RefreshAddressStart(std::string_view content) {
  size_t at = 0;
  auto skip_spaces = [&] {
    while (at < content.size() && static_cast<unsigned char>(content[at]) <= 0x20) ++at;
  };
  skip_spaces();
  while (at < content.size() && ((content[at] >= '0' && content[at] <= '9') || content[at] == '.'))
    ++at;
  skip_spaces();
  if (at >= content.size() || (content[at] != ';' && content[at] != ',')) return std::string::npos;
  ++at;
  skip_spaces();
  if (content.size() - at >= 3 && EqualIgnoringAsciiCase(content.substr(at, 3), "url")) {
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

struct Found {
  GumboAttribute* base = nullptr;  // the first BASE HREF
  std::vector<GumboAttribute*> urls;
  std::vector<GumboAttribute*> refreshes;  // CONTENT of a refresh
  std::string title;
};

std::string_view AttributeValue(const GumboElement& element, std::string_view name) {
  for (unsigned i = 0; i < element.attributes.length; ++i) {
    const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
    if (name == attribute->name) return attribute->value;
  }
  return {};
}

void CollectTitle(const GumboElement& title, std::string* out) {
  for (unsigned i = 0; i < title.children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(title.children.data[i]);
    if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE) {
      *out += child->v.text.text;
    }
  }
}

// The title with its runs of white space made one space, cut to
// kMaxTitleChars whole characters.
std::string TidyTitle(std::string_view text) {
  std::string title;
  size_t chars = 0;
  bool space = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      space = !title.empty();
      continue;
    }
    const bool starts_char = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (starts_char && chars + (space ? 1 : 0) >= kMaxTitleChars) break;
    if (space) {
      title += ' ';
      ++chars;
      space = false;
    }
    title += c;
    if (starts_char) ++chars;
  }
  return title;
}

// Walks the tree without recursion, in the order of the page.
Found Walk(GumboNode* root) {
  Found found;
  bool have_title = false;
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
      if (element.tag == GUMBO_TAG_TITLE && !have_title) {
        have_title = true;
        CollectTitle(element, &found.title);
      }
      const bool refresh = element.tag == GUMBO_TAG_META &&
                           EqualIgnoringAsciiCase(AttributeValue(element, "http-equiv"), "refresh");
      for (unsigned i = 0; i < element.attributes.length; ++i) {
        auto* attribute = static_cast<GumboAttribute*>(element.attributes.data[i]);
        const std::string_view name = attribute->name;
        const bool base = element.tag == GUMBO_TAG_BASE && name == "href";
        const bool url = HoldsUrl(element.tag, name);
        const bool content = refresh && name == "content";
        if (!base && !url && !content) continue;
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
    if (!ValueRange(attribute, &begin, &end, &quote)) return;
    PageEdit edit;
    edit.offset = begin;
    edit.length = end - begin;
    if (quote == 0) edit.text += '"';
    AppendHtmlEscaped(text, Apostrophes::kEscaped, &edit.text);
    if (quote == 0) edit.text += '"';
    edits_.push_back(std::move(edit));
  }

  RewrittenPage Finish(std::string title) {
    std::sort(edits_.begin(), edits_.end(),
              [](const PageEdit& a, const PageEdit& b) { return a.offset < b.offset; });
    RewrittenPage result;
    result.read = true;
    result.title = std::move(title);
    size_t at = 0;
    for (PageEdit& edit : edits_) {
      if (edit.offset < at) continue;  // never two edits over one byte
      result.bytes.append(page_.substr(at, edit.offset - at));
      result.bytes += edit.text;
      at = edit.offset + edit.length;
      result.edits.push_back(std::move(edit));
    }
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
  if (page.size() > kMaxRewrittenPage ||
      static_cast<size_t>(std::count(page.begin(), page.end(), '<')) > kMaxRewrittenTags) {
    RewrittenPage unread;
    unread.bytes = std::string(page);
    return unread;
  }
  const Utf8Page utf8 = ToUtf8(page);
  ParseMemory memory;
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &ParseMemory::Allocate;
  options.deallocator = &ParseMemory::Free;
  options.userdata = &memory;
  options.max_errors = 0;  // errors are not wanted, and each one copies the open elements
  GumboOutput* output = gumbo_parse_with_options(&options, utf8.text.data(), utf8.text.size());
  Found found = Walk(output->document);
  Rewriter rewriter(page, utf8);
  const std::string title = TidyTitle(found.title);

  std::string base(page_url);
  Folder from = page_folder;
  if (found.base != nullptr) {
    const std::optional<ResolvedUrl> resolved =
        ResolveReference(page_url, AddressText(found.base->value));
    if (!resolved) return rewriter.Finish(title);  // a base no link can be resolved against
    base = resolved->key;
    from = links.FolderOfDirectory(resolved->key);
    rewriter.Replace(*found.base, RelativeHref(page_folder, from, ""));
  }
  auto href_for = [&](std::string_view address) -> std::optional<std::string> {
    const std::optional<ResolvedUrl> resolved = ResolveReference(base, AddressText(address));
    // A reference to the page itself stays as written.
    if (!resolved || resolved->same_document) return std::nullopt;
    const CopyPlace* place = links.CopyOf(resolved->key);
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
      rewriter.Replace(*attribute, content.substr(0, start) + *href);
    }
  }
  return rewriter.Finish(title);
}

}  // namespace zevro::exporter
