#include "scanner/sift.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZEVRO_AVX2 __attribute__((target("avx2")))
#endif

namespace zevro {
namespace {

constexpr std::array<unsigned char, 4> kContentTypeLengths = {10, 11, 16, 25};
constexpr std::array<bool, 256> kIsContentTypeLength = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : kContentTypeLengths) table[c] = true;
  return table;
}();

inline bool ContentTypeAt(const unsigned char* p) {
  return kIsContentTypeLength[p[0]] && p[1] == 0 && p[2] == 0 && p[3] == 0 && p[4] != 0;
}

// The plain loop, with the C library's memchr for the first byte.
size_t FindPlain(const unsigned char* b, size_t from, size_t limit, char first,
                 std::string_view rest) {
  while (from < limit) {
    const void* at = std::memchr(b + from, first, limit - from);
    if (at == nullptr) return limit;
    const size_t i = static_cast<size_t>(static_cast<const unsigned char*>(at) - b);
    if (std::memcmp(b + i + 1, rest.data(), rest.size()) == 0) return i;
    from = i + 1;
  }
  return limit;
}

size_t FindContentTypePlain(const unsigned char* b, size_t from, size_t limit) {
  for (size_t i = from; i < limit; ++i) {
    if (ContentTypeAt(b + i)) return i;
  }
  return limit;
}

#if defined(ZEVRO_AVX2)
ZEVRO_AVX2 inline __m256i Load32(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
ZEVRO_AVX2 inline __m256i Byte32(unsigned char c) { return _mm256_set1_epi8(static_cast<char>(c)); }
ZEVRO_AVX2 inline uint32_t Mask32(__m256i v) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(v));
}
template <typename Hits>
ZEVRO_AVX2 inline size_t FindAvx2(size_t from, size_t limit, Hits hits) {
  for (size_t i = from; i < limit; i += 32) {
    uint32_t m = hits(i);
    if (limit - i < 32) m &= (1u << (limit - i)) - 1;
    if (m != 0) return i + static_cast<size_t>(__builtin_ctz(m));
  }
  return limit;
}
ZEVRO_AVX2 size_t FindLocalNameAvx2(const unsigned char* b, size_t from, size_t limit) {
  return FindAvx2(from, limit, [b](size_t i) ZEVRO_AVX2 {
    return Mask32(_mm256_and_si256(_mm256_cmpeq_epi8(Load32(b + i), Byte32('M')),
                                   _mm256_cmpeq_epi8(Load32(b + i + 1), Byte32('0'))));
  });
}
ZEVRO_AVX2 size_t FindUrlAvx2(const unsigned char* b, size_t from, size_t limit) {
  return FindAvx2(from, limit, [b](size_t i) ZEVRO_AVX2 {
    return Mask32(
        _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(Load32(b + i), Byte32('h')),
                                          _mm256_cmpeq_epi8(Load32(b + i + 1), Byte32('t'))),
                         _mm256_cmpeq_epi8(Load32(b + i + 2), Byte32('t'))));
  });
}
ZEVRO_AVX2 size_t FindContentTypeAvx2(const unsigned char* b, size_t from, size_t limit) {
  return FindAvx2(from, limit, [b](size_t i) ZEVRO_AVX2 {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i b0 = Load32(b + i);
    __m256i length = _mm256_setzero_si256();
    for (unsigned char value : kContentTypeLengths) {
      length = _mm256_or_si256(length, _mm256_cmpeq_epi8(b0, Byte32(value)));
    }
    const __m256i zeros =
        _mm256_and_si256(_mm256_cmpeq_epi8(Load32(b + i + 1), zero),
                         _mm256_and_si256(_mm256_cmpeq_epi8(Load32(b + i + 2), zero),
                                          _mm256_cmpeq_epi8(Load32(b + i + 3), zero)));
    const __m256i text = _mm256_cmpeq_epi8(Load32(b + i + 4), zero);
    return Mask32(_mm256_andnot_si256(text, _mm256_and_si256(length, zeros)));
  });
}
#endif

}  // namespace

Sift BestSift() {
#if defined(ZEVRO_AVX2)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return Sift::kAvx2;
#endif
  return Sift::kPlain;
}

size_t FindLocalName(Sift sift, const unsigned char* b, size_t from, size_t limit) {
#if defined(ZEVRO_AVX2)
  if (sift == Sift::kAvx2) return FindLocalNameAvx2(b, from, limit);
#endif
  (void)sift;
  return FindPlain(b, from, limit, 'M', "0");
}

size_t FindUrl(Sift sift, const unsigned char* b, size_t from, size_t limit) {
#if defined(ZEVRO_AVX2)
  if (sift == Sift::kAvx2) return FindUrlAvx2(b, from, limit);
#endif
  (void)sift;
  return FindPlain(b, from, limit, 'h', "tt");
}

size_t FindContentType(Sift sift, const unsigned char* b, size_t from, size_t limit) {
#if defined(ZEVRO_AVX2)
  if (sift == Sift::kAvx2) return FindContentTypeAvx2(b, from, limit);
#endif
  (void)sift;
  return FindContentTypePlain(b, from, limit);
}

}  // namespace zevro
