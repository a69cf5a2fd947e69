/*
 * Compares the folded words of a query with those of a text and cuts out the piece shown for a
 * match. SearchWords::Of makes the query once; HoldsEveryWord and MakeSnippet then each read the
 * text anew with a WordReader and ask Match about the words it yields. Lengths are measured in
 * characters, while cuts and marks are byte offsets, so MakeSnippet carries both side by side.
 */
#include "exporter/search/snippet.h"

#include <algorithm>
#include <optional>

#include "exporter/search/word_folding.h"

namespace zevro::exporter {
namespace {

// The characters (code points) in the bytes [from, to) of `text`.
size_t CharsIn(std::string_view text, size_t from, size_t to) {
  size_t chars = 0;
  for (size_t i = from; i < to; ++i) chars += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  return chars;
}

struct PlacedWord {
  size_t begin, end;            // bytes
  size_t begin_char, end_char;  // characters
  bool hit;
};

}  // namespace

SearchWords SearchWords::Of(std::string_view text, bool prefix_while_typing) {
  SearchWords search;
  WordReader reader(text);
  size_t last_end = 0;
  while (reader.Next()) {
    last_end = reader.end();
    // A word is kept once: Match returns the first entry that fits, so a second copy would never
    // be found and HoldsEveryWord would fail.
    if (std::find(search.words.begin(), search.words.end(), reader.folded()) ==
        search.words.end()) {
      search.words.push_back(reader.folded());
    } else if (prefix_while_typing) {
      // The last word typed is the prefix, even when it repeats one before.
      search.words.erase(std::find(search.words.begin(), search.words.end(), reader.folded()));
      search.words.push_back(reader.folded());
    }
  }
  // Only a word that reaches the very end is still being typed: "new yo" has yo as a prefix, "new
  // yo " with its space takes it whole.
  search.last_is_prefix = prefix_while_typing && !search.words.empty() && last_end == text.size();
  return search;
}

int SearchWords::Match(std::string_view folded) const {
  for (size_t i = 0; i < words.size(); ++i) {
    const bool prefix = last_is_prefix && i + 1 == words.size();
    if (prefix ? folded.starts_with(words[i]) : folded == words[i]) return static_cast<int>(i);
  }
  return -1;
}

bool HoldsEveryWord(std::string_view text, const SearchWords& search) {
  if (search.words.empty()) return false;
  std::vector<bool> found(search.words.size(), false);
  size_t missing = found.size();
  WordReader reader(text);
  while (missing > 0 && reader.Next()) {
    const int i = search.Match(reader.folded());
    if (i >= 0 && !found[static_cast<size_t>(i)]) {
      found[static_cast<size_t>(i)] = true;
      --missing;
    }
  }
  return missing == 0;
}

Snippet MakeSnippet(std::string_view text, const SearchWords& search) {
  std::vector<PlacedWord> words;
  std::optional<size_t> hit;  // its index in `words`
  WordReader reader(text);
  size_t counted_to = 0;  // characters counted up to this byte
  size_t chars = 0;
  while (reader.Next()) {
    chars += CharsIn(text, counted_to, reader.begin());
    const size_t begin_char = chars;
    chars += CharsIn(text, reader.begin(), reader.end());
    counted_to = reader.end();
    const bool is_hit = search.Match(reader.folded()) >= 0;
    words.push_back({reader.begin(), reader.end(), begin_char, chars, is_hit});
    // Kept as an index, since push_back may move the elements.
    if (is_hit && !hit) hit = words.size() - 1;
    // Far enough past the hit for any snippet.
    if (hit && begin_char > words[*hit].begin_char + kSnippetChars) break;
  }
  const bool all_words = !reader.Next();  // every word of the text is in `words`
  Snippet snippet;
  if (!hit) return snippet;
  const PlacedWord& first_hit = words[*hit];
  const size_t lead_from =
      first_hit.begin_char > kSnippetLead ? first_hit.begin_char - kSnippetLead : 0;
  // The search stops at the hit at the latest, whose begin_char is not below lead_from, so the
  // lead starts at a whole word.
  size_t first = 0;
  while (words[first].begin_char < lead_from) ++first;
  const size_t start = lead_from == 0 ? 0 : words[first].begin;
  const size_t start_char = lead_from == 0 ? 0 : words[first].begin_char;
  // The hit is taken whole beforehand, so one longer than kSnippetChars is still shown, though the
  // loop then adds nothing.
  size_t end = first_hit.end;
  size_t last = *hit;
  for (size_t i = *hit; i < words.size() && words[i].end_char <= start_char + kSnippetChars; ++i) {
    end = words[i].end;
    last = i;
  }
  // Only signs after the last word: they end the snippet too.
  if (all_words && last + 1 == words.size()) end = text.size();
  if (start > 0) {
    snippet.text += kSnippetCut;
    snippet.text += ' ';
  }
  // Marks are offsets into the snippet, not the text: with start 40 and 4 bytes put in front, a
  // hit at 52 to 56 is marked 16 to 20.
  const size_t shift = snippet.text.size();
  snippet.text.append(text.substr(start, end - start));
  for (const PlacedWord& word : words) {
    if (word.hit && word.begin >= start && word.end <= end) {
      snippet.marks.emplace_back(word.begin - start + shift, word.end - start + shift);
    }
  }
  if (end < text.size()) {
    snippet.text += ' ';
    snippet.text += kSnippetCut;
  }
  return snippet;
}

}  // namespace zevro::exporter
