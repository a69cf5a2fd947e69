// The words of a cached page as the tests read them, by other means than
// zevexport's: zlib for a compressed body, regular expressions over the
// markup, the C library's iconv for Windows-1252 and for the folding (its
// transliteration to ASCII in the C.UTF-8 locale) and its wide-character
// classes for where words end.
// It knows only what the tests' pages hold: the entities they use, no
// combining accents.
#ifndef ZEVRO_TESTS_EXPORTER_SEARCH_REFERENCE_H_
#define ZEVRO_TESTS_EXPORTER_SEARCH_REFERENCE_H_

#include <set>
#include <string>
#include <vector>

namespace zevro::exporter {

struct ReferencePage {
  std::string title;  // UTF-8, white space collapsed
  std::string text;   // UTF-8
  std::set<std::string> words;
};

// The page `bytes` (HTML when `html`, else plain text) in `charset`
// ("utf-8", else Windows-1252), inflated by zlib first when its content
// encoding is gzip or x-gzip.
ReferencePage ReferenceRead(const std::string& bytes, bool html, const std::string& charset,
                            const std::string& encoding = "");

// The folded words of a UTF-8 text: runs of letters and digits, each letter
// of Windows-1252 transliterated to ASCII in lower case, every other
// character kept.
std::vector<std::string> ReferenceWords(const std::string& text);

// Whether `page` holds every one of `words` (folded), the last one as a
// prefix when `last_is_prefix`.
bool ReferenceHolds(const ReferencePage& page, const std::vector<std::string>& words,
                    bool last_is_prefix);

}  // namespace zevro::exporter

#endif  // ZEVRO_TESTS_EXPORTER_SEARCH_REFERENCE_H_
