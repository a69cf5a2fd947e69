// Any page, any words, any character set for search: the input is a byte
// that chooses the kind (page or text file), the character set and whether
// the last word is a prefix, the words searched for up to a zero byte, then
// the page. Invariants: the text is UTF-8; a page that holds every word
// gives a snippet whose marks lie in order inside it and mark words of the
// search, a page that does not hold them none; a snippet is UTF-8, and no
// longer than the text and its cut marks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "exporter/search/page_text.h"
#include "exporter/search/snippet.h"
#include "exporter/search/word_folding.h"
#include "platform/ansi.h"

namespace {

using namespace zevro::exporter;

constexpr std::string_view kCharsets[] = {"",          "utf-8",       "iso-8859-2", "koi8-r",
                                          "shift_jis", "iso-2022-jp", "x-onbekend", "utf-16"};

void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (!zevro::NextCodePoint(text, &i)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned choice = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t zero = input.find('\0');
  const std::string_view typed = input.substr(0, zero);
  const std::string_view page = zero == std::string_view::npos ? "" : input.substr(zero + 1);
  const TextKind kind = choice & 1 ? TextKind::kPlain : TextKind::kHtml;
  const std::string_view charset = kCharsets[(choice >> 1) % std::size(kCharsets)];
  const std::optional<PageText> text = DocumentText(page, kind, charset);
  if (!text) return 0;
  if (!IsUtf8(text->text) || !IsUtf8(text->title)) Fail("a text that is not UTF-8");

  const SearchWords search = SearchWords::Of(DecodeText(typed, ""), (choice & 0x80) != 0);
  const Snippet snippet = MakeSnippet(text->text, search);
  if (!IsUtf8(snippet.text)) Fail("a snippet that is not UTF-8");
  if (snippet.text.size() > text->text.size() + 2 * (kSnippetCut.size() + 1)) {
    Fail("a snippet longer than its text");
  }
  if (HoldsEveryWord(text->text, search) && snippet.marks.empty()) Fail("a hit without a mark");
  size_t at = 0;
  for (const auto& [begin, end] : snippet.marks) {
    if (begin < at || end <= begin || end > snippet.text.size()) Fail("a mark out of place");
    at = end;
    const std::vector<std::string> marked = FoldedWords(snippet.text.substr(begin, end - begin));
    if (marked.size() != 1 || search.Match(marked[0]) < 0) Fail("a mark on a word not searched");
  }
  return 0;
}
