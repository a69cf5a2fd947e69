// Where the scan's tests hold next in the bytes of a block: the first
// offset in [from, limit) that starts "M0" (a local name), "htt" (a URL),
// or a content type (a length byte of 10, 11, 16 or 25, three zero bytes
// and a byte that is not zero); `limit` when there is none. Up to
// kBlockPadding bytes past `limit` are read, which a block always has: a
// full one holds BlockOverlap bytes more, the last is followed by zeros
// (and each test ends with a byte that must not be zero, so a test that
// reaches past the block's bytes fails).
//
// Two ways to search, which find the same offsets: the plain loop (the C
// library's memchr for the pattern's first byte, then a look at the rest),
// and a sift of 32 offsets at a time with AVX2, which bench/scan shows to
// take a tenth or more off the whole run where the processor has it.
#ifndef ZEVRO_SCANNER_SIFT_H_
#define ZEVRO_SCANNER_SIFT_H_

#include <cstddef>

namespace zevro {

enum class Sift {
  kPlain,
  kAvx2,  // only where the processor has AVX2
};

// kAvx2 where the processor has it, else kPlain.
Sift BestSift();

size_t FindLocalName(Sift sift, const unsigned char* b, size_t from, size_t limit);
size_t FindUrl(Sift sift, const unsigned char* b, size_t from, size_t limit);
size_t FindContentType(Sift sift, const unsigned char* b, size_t from, size_t limit);

}  // namespace zevro

#endif  // ZEVRO_SCANNER_SIFT_H_
