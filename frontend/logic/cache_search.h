// The search of the cache index "fat.db" for a folded text: the file is read
// as plain bytes in blocks of 10000, each byte folded (frontend/fold.h) and
// compared with the pattern, so that the search is blind to case and to the
// accents of the folding table. Positions are counted as the scanner counts
// the positions in the index file: the 0-based offset plus 1.
#ifndef ZEVRO_FRONTEND_LOGIC_CACHE_SEARCH_H_
#define ZEVRO_FRONTEND_LOGIC_CACHE_SEARCH_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/env.h"
#include "shared/short_string.h"

namespace zevro {

// Bytes delivered by one read of the search.
inline constexpr size_t kSearchBlockSize = 10000;

// What must follow a match in the file.
enum class MatchEnd {
  // Anything: only as many bytes as the pattern has are compared, so a
  // pattern also matches at the beginning of a longer text.
  kAnyByte,
  // The zero byte that ends a stored text: the match is a whole stored text
  // (or the tail of one), never the beginning of a longer one.
  kEndOfText,
};

// How the bytes of a block are sifted for candidates. Both give the same
// results; kPortable is the plain C++ one that machines without SSE2 use,
// selectable so that tests cover it everywhere.
enum class SearchKernel { kFastest, kPortable };

// The search and its state: one block buffer, allocated once and reused by
// every search, the byte count of the last read and the found flag. One
// instance serves the front end for its whole run.
class CacheIndexSearch {
 public:
  explicit CacheIndexSearch(SearchKernel kernel = SearchKernel::kFastest);
  CacheIndexSearch(const CacheIndexSearch&) = delete;
  CacheIndexSearch& operator=(const CacheIndexSearch&) = delete;

  // Searches `cache_index` from the 0-based offset `start` for the first
  // place whose folded bytes equal `pattern`, which must already be folded
  // (a pattern that folding would change never matches). Sets found() and
  // returns the 1-based position of the match's first byte; when found() is
  // false the result means nothing.
  //
  // The file is read in blocks of kSearchBlockSize; each block after the
  // first starts as many bytes before the end of the one before as the
  // pattern is long, so every start offset is tried once, in file order, and
  // the first match wins. Not found: an empty pattern (nothing is read), a
  // match that begins before `start`, a match whose last byte is the last
  // byte of the file (the last start tried in the last block leaves one
  // byte after it), a null file, a negative start, a failed read (taken as
  // the end of the file). With MatchEnd::kEndOfText a match also needs a
  // zero byte right after it; one that is not followed by a zero is passed
  // over and the search goes on at the next offset.
  //
  // Positions are 64-bit: a file of more than 2 GiB gives its true positions,
  // never ones wrapped into 32 bits.
  int64_t FindInCacheIndex(ReadableFile* cache_index, int64_t start, const ShortString& pattern,
                           MatchEnd match_end = MatchEnd::kAnyByte);

  // True when the last search found its pattern.
  bool found() const { return found_; }
  // Bytes delivered by the last read, 0 to kSearchBlockSize.
  uint16_t byte_count() const { return byte_count_; }

 private:
  std::unique_ptr<unsigned char[]> block_;
  SearchKernel kernel_;
  uint16_t byte_count_ = 0;
  bool found_ = false;
};

}  // namespace zevro

#endif  // ZEVRO_FRONTEND_LOGIC_CACHE_SEARCH_H_
