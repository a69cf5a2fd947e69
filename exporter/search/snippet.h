// The words a search asks for, and the short piece of a page's text that
// shows where the page holds them: from the first word kSnippetLead
// characters or less before the first hit, to the last word that ends
// within kSnippetChars characters of that start (the hit at least), or to
// the end of the text after its last word, with "… " before it when it does
// not begin the text and " …" after it when it does not end it. The mirror's report makes its
// snippets by the same rule (the constants go to its script).
#ifndef ZEVRO_EXPORTER_SEARCH_SNIPPET_H_
#define ZEVRO_EXPORTER_SEARCH_SNIPPET_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zevro::exporter {

inline constexpr size_t kSnippetLead = 50;
inline constexpr size_t kSnippetChars = 160;
inline constexpr std::string_view kSnippetCut = "\xE2\x80\xA6";  // …

struct SearchWords {
  std::vector<std::string> words;  // folded (word_folding.h), each once
  bool last_is_prefix = false;     // the last one matches every word it begins

  // The words of `text` (a search as typed); the last one is a prefix when
  // `prefix_while_typing` is set and the text does not end in a break.
  static SearchWords Of(std::string_view text, bool prefix_while_typing = false);

  // Which of the words a folded word of a page is: its index, or -1.
  int Match(std::string_view folded) const;
};

struct Snippet {
  std::string text;                              // UTF-8; empty when no word matches
  std::vector<std::pair<size_t, size_t>> marks;  // the words found: [begin, end) in `text`
};

// The snippet of `text` (a page's text, UTF-8) for `search`.
Snippet MakeSnippet(std::string_view text, const SearchWords& search);

// Whether `text` holds every word of `search`.
bool HoldsEveryWord(std::string_view text, const SearchWords& search);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_SEARCH_SNIPPET_H_
