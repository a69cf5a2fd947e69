// An HTML page read into a tree by gumbo, the HTML5 tokenizer and tree
// builder, with the limits that keep it from taking minutes: a page larger
// than kMaxParsedPage bytes, or with more than kMaxParsedTags '<' bytes, is
// not read (the tree builder's time grows with the square of the nesting
// depth). Gumbo's memory is kept on a list of ours and freed at once, since
// its own freeing of the tree recurses once per level of nesting, which a
// hostile page could make deep enough to end the stack; and its errors are
// not recorded (each one copies the open elements).
#ifndef ZEVRO_EXPORTER_SEARCH_HTML_TREE_H_
#define ZEVRO_EXPORTER_SEARCH_HTML_TREE_H_

#include <gumbo.h>

#include <cstddef>
#include <string_view>

namespace zevro::exporter {

inline constexpr size_t kMaxParsedPage = 8 * 1024 * 1024;
inline constexpr size_t kMaxParsedTags = 20000;

// Whether the page (in any encoding that keeps '<' a byte of its own) is
// beyond the limits.
bool TooLargeToParse(std::string_view page);

// The value of the attribute `name` (in lower case) of `element`, or empty.
std::string_view AttributeValue(const GumboElement& element, std::string_view name);

class HtmlTree {
 public:
  // Reads `utf8`, which must outlive the tree (gumbo's places point into
  // it) and lie within the limits.
  explicit HtmlTree(std::string_view utf8);
  ~HtmlTree();
  HtmlTree(const HtmlTree&) = delete;
  HtmlTree& operator=(const HtmlTree&) = delete;

  // The document node.
  GumboNode* root() const;

 private:
  struct Block;
  static void* Allocate(void* userdata, size_t size);
  static void Free(void* userdata, void* pointer);

  Block* head_ = nullptr;
  GumboOutput* output_ = nullptr;
};

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_SEARCH_HTML_TREE_H_
