#include "frontend/logic/cache_search.h"

#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frontend/logic/fold.h"
#include "platform/byte_words.h"

namespace zevro {
namespace {

// The raw bytes that fold to one character, as probes "(byte | set) ==
// value": a letter and its lower case differ only in 0x20 and share one
// probe; an accented letter whose 0x20 partner folds otherwise has a probe
// of its own. So 'H' needs one probe (H h), 'A' six (A a, Ä ä, Å å, à, á, â).
struct Probes {
  explicit Probes(unsigned char folded) {
    std::array<bool, 256> matches{};
    for (size_t b = 0; b < 256; ++b) matches[b] = FoldChar(static_cast<unsigned char>(b)) == folded;
    for (size_t b = 0; b < 256; ++b) {
      if (!matches[b]) continue;
      const size_t partner = b ^ 0x20;
      if (matches[partner]) {
        if (partner < b) continue;  // has its probe already
        set[count] = 0x20;
        value[count] = static_cast<unsigned char>(b | 0x20);
      } else {
        set[count] = 0;
        value[count] = static_cast<unsigned char>(b);
      }
      ++count;
    }
  }
  // Room for every byte, whatever the folding table.
  std::array<unsigned char, 256> set{}, value{};
  size_t count = 0;
};

// Probes the sieves hold; the folding table needs at most six (for 'A'). A
// character with more would be sifted byte by byte.
constexpr size_t kMaxSieveProbes = 16;

// Eight bytes at a time in plain C++ (platform/byte_words.h).
struct WordProbes {
  explicit WordProbes(const Probes& probes) : count(probes.count) {
    for (size_t k = 0; k < count && k < kMaxSieveProbes; ++k) {
      set[k] = EachByte(probes.set[k]);
      value[k] = EachByte(probes.value[k]);
    }
  }
  // 0x80 in each byte of `word` that folds to the character.
  uint64_t Match(uint64_t word) const {
    uint64_t flags = ZeroBytes((word | set[0]) ^ value[0]);
    for (size_t k = 1; k < count; ++k) flags |= ZeroBytes((word | set[k]) ^ value[k]);
    return flags;
  }
  uint64_t set[kMaxSieveProbes] = {}, value[kMaxSieveProbes] = {};
  size_t count;
};

#if defined(__SSE2__)
struct VectorProbes {
  explicit VectorProbes(const Probes& probes) : count(probes.count) {
    for (size_t k = 0; k < count && k < kMaxSieveProbes; ++k) {
      set[k] = _mm_set1_epi8(static_cast<char>(probes.set[k]));
      value[k] = _mm_set1_epi8(static_cast<char>(probes.value[k]));
    }
  }
  // 0xFF in each byte of `bytes` that folds to the character.
  __m128i Match(__m128i bytes) const {
    __m128i hits = _mm_cmpeq_epi8(_mm_or_si128(bytes, set[0]), value[0]);
    for (size_t k = 1; k < count; ++k) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(_mm_or_si128(bytes, set[k]), value[k]));
    }
    return hits;
  }
  __m128i set[kMaxSieveProbes] = {}, value[kMaxSieveProbes] = {};
  size_t count;
};

inline __m128i Load16(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#endif

// One search's pattern, and the sieve that passes only the offsets whose
// first byte folds to the pattern's first character and whose byte under
// the pattern's last character folds to that one; each of those is then
// compared whole. (URLs share their first characters, "HTTP://WWW.", so
// the last character sifts far better than the second.)
class Matcher {
 public:
  Matcher(const ShortString& pattern, MatchEnd match_end)
      : wanted_(reinterpret_cast<const unsigned char*>(pattern.view().data())),
        len_(pattern.size()),
        last_(len_ - 1),
        match_end_(match_end),
        first_word_(Probes(wanted_[0])),
        last_word_(Probes(wanted_[last_]))
#if defined(__SSE2__)
        ,
        first_vector_(Probes(wanted_[0])),
        last_vector_(Probes(wanted_[last_]))
#endif
  {
    for (size_t b = 0; b < fold_.size(); ++b) fold_[b] = FoldChar(static_cast<unsigned char>(b));
    sieve_ = first_word_.count <= kMaxSieveProbes && last_word_.count <= kMaxSieveProbes;
  }

  // The first start offset below `limit` at which the pattern matches, or
  // `limit`. `limit` leaves at least one byte of the block after each start,
  // so every byte looked at, the one after a match included, lies before
  // offset limit + len.
  size_t FindInBlock(const unsigned char* block, size_t limit, SearchKernel kernel) const {
    size_t i = 0;
    if (sieve_) {
#if defined(__SSE2__)
      if (kernel == SearchKernel::kFastest) {
        const bool simple = first_vector_.count == 1 && last_vector_.count == 1;
        for (; i + 32 <= limit; i += 32) {
          uint32_t hits = simple ? SiftSimple32(block + i) : Sift32(block + i);
          for (; hits != 0; hits &= hits - 1) {
            const size_t at = i + static_cast<size_t>(std::countr_zero(hits));
            if (MatchesAt(block + at)) return at;
          }
        }
      }
#else
      (void)kernel;
#endif
      for (; i + 8 <= limit; i += 8) {
        uint64_t hits = first_word_.Match(LoadWord(block + i));
        if (last_ > 0) hits &= last_word_.Match(LoadWord(block + i + last_));
        for (; hits != 0; hits &= hits - 1) {
          const size_t at = i + static_cast<size_t>(std::countr_zero(hits)) / 8;
          if (MatchesAt(block + at)) return at;
        }
      }
    }
    for (; i < limit; ++i) {
      if (MatchesAt(block + i)) return i;
    }
    return limit;
  }

 private:
  bool MatchesAt(const unsigned char* at) const {
    for (size_t k = 0; k < len_; ++k) {
      if (fold_[at[k]] != wanted_[k]) return false;
    }
    return match_end_ == MatchEnd::kAnyByte || at[len_] == 0;
  }

#if defined(__SSE2__)
  // Bit j set: a match may begin at p + j (j < 32).
  uint32_t Sift32(const unsigned char* p) const {
    __m128i low = first_vector_.Match(Load16(p));
    __m128i high = first_vector_.Match(Load16(p + 16));
    if (last_ > 0) {
      low = _mm_and_si128(low, last_vector_.Match(Load16(p + last_)));
      high = _mm_and_si128(high, last_vector_.Match(Load16(p + last_ + 16)));
    }
    return Bits(low, high);
  }
  // The same for one probe per character, the common case.
  uint32_t SiftSimple32(const unsigned char* p) const {
    const __m128i first_set = first_vector_.set[0], first_value = first_vector_.value[0];
    const __m128i last_set = last_vector_.set[0], last_value = last_vector_.value[0];
    const unsigned char* q = p + last_;
    const __m128i low =
        _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(Load16(p), first_set), first_value),
                      _mm_cmpeq_epi8(_mm_or_si128(Load16(q), last_set), last_value));
    const __m128i high =
        _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(Load16(p + 16), first_set), first_value),
                      _mm_cmpeq_epi8(_mm_or_si128(Load16(q + 16), last_set), last_value));
    return Bits(low, high);
  }
  static uint32_t Bits(__m128i low, __m128i high) {
    return static_cast<uint32_t>(_mm_movemask_epi8(low)) |
           (static_cast<uint32_t>(_mm_movemask_epi8(high)) << 16);
  }
#endif

  const unsigned char* wanted_;
  size_t len_;
  size_t last_;  // index of the pattern's last character
  MatchEnd match_end_;
  std::array<unsigned char, 256> fold_{};
  WordProbes first_word_, last_word_;
  bool sieve_ = true;
#if defined(__SSE2__)
  VectorProbes first_vector_, last_vector_;
#endif
};

}  // namespace

CacheIndexSearch::CacheIndexSearch(SearchKernel kernel)
    : block_(new unsigned char[kSearchBlockSize]), kernel_(kernel) {}

int64_t CacheIndexSearch::FindInCacheIndex(ReadableFile* cache_index, int64_t start,
                                           const ShortString& pattern, MatchEnd match_end) {
  found_ = false;
  const size_t len = pattern.size();
  if (len == 0) return 0;
  // A pattern that folding would change can match no folded byte: nothing
  // needs to be read to know that.
  if (cache_index == nullptr || start < 0 || FoldText(pattern) != pattern) {
    byte_count_ = 0;
    return 0;
  }
  const Matcher matcher(pattern, match_end);
  unsigned char* const block = block_.get();
  uint64_t block_offset = static_cast<uint64_t>(start);
  for (;;) {
    const int64_t got = cache_index->ReadAt(block_offset, block, kSearchBlockSize);
    const size_t n = got > 0 ? static_cast<size_t>(got) : 0;
    byte_count_ = static_cast<uint16_t>(n);
    // Start offsets 0 .. n - len - 1: each leaves at least one byte of the
    // block after the match, so a match ending on the file's last byte is
    // never tried.
    if (n > len) {
      const size_t limit = n - len;
      const size_t at = matcher.FindInBlock(block, limit, kernel_);
      if (at < limit) {
        found_ = true;
        return static_cast<int64_t>(block_offset + at + 1);
      }
    }
    if (n < kSearchBlockSize) return 0;
    block_offset += n - len;
  }
}

}  // namespace zevro
