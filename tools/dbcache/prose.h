// Text that reads, to a search index, like a language: the pages of a used
// cache written with --varied-text hold it instead of one sentence said
// again and again. Words come from a vocabulary of kProseWords: the most
// common ones Dutch, the rest made of syllables, a few with accents and
// other letters of Windows-1252; they are drawn by Zipf's law (the word of
// rank r about as often as 1/(r + 2.7)) into sentences of 4 to 16 words.
#ifndef ZEVRO_TOOLS_DBCACHE_PROSE_H_
#define ZEVRO_TOOLS_DBCACHE_PROSE_H_

#include <cstddef>
#include <string>

#include "tools/cachegen/cache_builder.h"

namespace zevro::dbcache {

inline constexpr size_t kProseWords = 30000;

// Paragraphs (<P>...) of sentences, Windows-1252, of at least `bytes`
// bytes, drawn with `random`.
std::string ProseParagraphs(cachegen::Random& random, size_t bytes);

}  // namespace zevro::dbcache

#endif  // ZEVRO_TOOLS_DBCACHE_PROSE_H_
