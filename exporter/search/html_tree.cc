/*
 * Hands gumbo a page together with an allocator of its own, so that the tree is freed without
 * being walked. During the parse Allocate links each block at the front of the list at head_ and
 * Free unlinks those gumbo gives back; what is left is the tree, which the destructor frees in a
 * plain loop. Nodes and attribute values are therefore valid only while the HtmlTree lives.
 */
#include "exporter/search/html_tree.h"

#include <algorithm>
#include <cstdlib>

namespace zevro::exporter {

// Stands before each piece of memory given to gumbo. Its size is a multiple of 16, so the memory
// after it keeps an alignment of up to 16 bytes.
struct alignas(16) HtmlTree::Block {
  Block* previous;
  Block* next;
};

bool TooLargeToParse(std::string_view page) {
  return page.size() > kMaxParsedPage ||
         static_cast<size_t>(std::count(page.begin(), page.end(), '<')) > kMaxParsedTags;
}

std::string_view AttributeValue(const GumboElement& element, std::string_view name) {
  for (unsigned i = 0; i < element.attributes.length; ++i) {
    const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
    if (name == attribute->name) return attribute->value;
  }
  return {};
}

HtmlTree::HtmlTree(std::string_view utf8) {
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &HtmlTree::Allocate;
  options.deallocator = &HtmlTree::Free;
  options.userdata = this;
  options.max_errors = 0;
  output_ = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
}

HtmlTree::~HtmlTree() {
  while (head_ != nullptr) {
    Block* next = head_->next;
    std::free(head_);
    head_ = next;
  }
}

GumboNode* HtmlTree::root() const { return output_->document; }

void* HtmlTree::Allocate(void* userdata, size_t size) {
  auto* tree = static_cast<HtmlTree*>(userdata);
  auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
  if (block == nullptr) std::abort();  // as gumbo's own malloc would end it
  block->previous = nullptr;
  block->next = tree->head_;
  if (tree->head_ != nullptr) tree->head_->previous = block;
  tree->head_ = block;
  return block + 1;
}

void HtmlTree::Free(void* userdata, void* pointer) {
  if (pointer == nullptr) return;
  auto* tree = static_cast<HtmlTree*>(userdata);
  Block* block = static_cast<Block*>(pointer) - 1;
  if (block->previous != nullptr) {
    block->previous->next = block->next;
  } else {
    tree->head_ = block->next;
  }
  if (block->next != nullptr) block->next->previous = block->previous;
  std::free(block);
}

}  // namespace zevro::exporter
