/*
 * Makes pseudo-random prose from a fixed, ranked word list. The list is built once, on the first
 * call, from its own seed; the caller's generator then picks words, sentence lengths and commas,
 * so the same generator state yields the same text. Ranks become running sums of weights, and
 * drawing a word is a binary search in them.
 */
#include "tools/dbcache/prose.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zevro::dbcache {
namespace {

constexpr uint64_t kVocabularySeed = 1997;
constexpr double kZipfShift = 2.7;

// Order matters: a word's place in this list is its rank, so earlier words are drawn more often.
constexpr std::string_view kCommonWords[] = {
    "de",     "het",    "een",     "en",     "van",    "in",     "is",      "op",     "te",
    "dat",    "die",    "voor",    "met",    "zijn",   "niet",   "aan",     "er",     "om",
    "ook",    "als",    "bij",     "of",     "maar",   "naar",   "nog",     "door",   "uit",
    "over",   "tot",    "wordt",   "dan",    "wel",    "kan",    "zo",      "al",     "heeft",
    "hij",    "ze",     "was",     "meer",   "je",     "we",     "worden",  "deze",   "geen",
    "hun",    "veel",   "werd",    "na",     "zou",    "nu",     "dit",     "onder",  "toen",
    "waar",   "moet",   "tussen",  "jaar",   "twee",   "eerste", "wat",     "hebben", "alle",
    "tijd",   "zonder", "stad",    "pagina", "nieuws", "kaart",  "caf\xE9", "reis",   "gids",
    "museum", "trein",  "station", "markt",  "kerk",   "haven",  "brug",    "straat", "plein"};

constexpr std::string_view kSyllables[] = {
    "ka",    "te",    "ro",    "mi",       "la",    "ne",     "vo",    "di",    "sa",    "pe",
    "lu",    "ber",   "gen",   "ste",      "van",   "oor",    "ijk",   "sch",   "dor",   "wen",
    "kel",   "tra",   "mo",    "zi",       "ha",    "lin",    "ver",   "boe",   "aal",   "eer",
    "ui",    "nij",   "gra",   "ple",      "fi",    "ju",     "r\xE9", "b\xEB", "z\xFC", "na\xEF",
    "m\xF6", "l\xE0", "\x9Cu", "stra\xDF", "\xE6r", "gar\xE7"};

class Vocabulary {
 public:
  Vocabulary() {
    std::unordered_set<std::string> seen;
    for (const std::string_view word : kCommonWords) Add(std::string(word), seen);
    cachegen::Random random(kVocabularySeed);
    // Counts distinct words, not rounds: Add drops a repeated word, so a round may add nothing.
    while (words_.size() < kProseWords) {
      std::string word;
      const uint64_t syllables = random.Between(1, 4);
      for (uint64_t i = 0; i < syllables; ++i)
        word += kSyllables[random.Below(std::size(kSyllables))];
      Add(std::move(word), seen);
    }
    double total = 0;
    for (size_t rank = 0; rank < words_.size(); ++rank) {
      total += 1.0 / (static_cast<double>(rank) + kZipfShift);
      cumulative_.push_back(total);
    }
  }

  // Picks a point below the total weight and takes the first word whose running sum exceeds it.
  // Ranks 0 and 1 end at 1/2.7 = 0.370 and 0.370 + 1/3.7 = 0.641, so a point of 0.5 gives rank 1,
  // "het". The min keeps the index valid should rounding lift the point to the total.
  const std::string& Draw(cachegen::Random& random) const {
    const double at = static_cast<double>(random.Below(1ULL << 53)) /
                      static_cast<double>(1ULL << 53) * cumulative_.back();
    const auto found = std::upper_bound(cumulative_.begin(), cumulative_.end(), at);
    return words_[std::min<size_t>(static_cast<size_t>(found - cumulative_.begin()),
                                   words_.size() - 1)];
  }

 private:
  void Add(std::string word, std::unordered_set<std::string>& seen) {
    if (seen.insert(word).second) words_.push_back(std::move(word));
  }

  std::vector<std::string> words_;
  std::vector<double> cumulative_;
};

}  // namespace

std::string ProseParagraphs(cachegen::Random& random, size_t bytes) {
  static const Vocabulary vocabulary;
  std::string text;
  // Tested only between paragraphs, so the text may run past `bytes` but never stops mid-sentence;
  // 0 gives an empty string.
  while (text.size() < bytes) {
    text += "<P>";
    const uint64_t sentences = random.Between(1, 5);
    for (uint64_t s = 0; s < sentences; ++s) {
      const uint64_t words = random.Between(4, 16);
      for (uint64_t w = 0; w < words; ++w) {
        std::string word = vocabulary.Draw(random);
        // Only ASCII letters are raised; a word that starts with a byte such as \xE6 stays lower
        // case.
        if (w == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
        text += word;
        text += w + 1 == words ? ". " : random.Below(8) == 0 ? ", " : " ";
      }
    }
    text += "</P>\r\n";
  }
  return text;
}

}  // namespace zevro::dbcache
