#include "scanner/scan.h"

#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zevro {
namespace {

// A content type is announced by a 4-byte little-endian length of one of
// these values.
constexpr std::array<unsigned char, 4> kContentTypeLengths = {10, 11, 16, 25};
// Report filter: a URL whose last character lies in this range, or is 0x03,
// is left out.
constexpr unsigned char kBadLastFirst = 0x99;
constexpr unsigned char kBadLastLast = 0xE6;
constexpr unsigned char kBadLastControl = 0x03;

constexpr std::array<bool, 256> MakeContentTypeLengthTable() {
  std::array<bool, 256> table{};
  for (unsigned char c : kContentTypeLengths) table[c] = true;
  return table;
}
constexpr std::array<bool, 256> kIsContentTypeLength = MakeContentTypeLengthTable();

// The scan of one run: the state and the texts carry over between blocks.
class Scan {
 public:
  Scan(ScanState state, ScanListener& listener) : state_(state), listener_(listener) {}

  // Examines the 0-based offsets 0 .. n - BlockOverlap - 1 of a block of n
  // bytes (n > BlockOverlap) that begins at file offset `base`. Every test
  // looks at most four bytes ahead, which the overlap keeps inside the block.
  void ExamineBlock(const unsigned char* buf, size_t n, uint64_t base) {
    buf_ = buf;
    n_ = n;
    const size_t limit = n - BlockOverlap;
    size_t i = 0;
    while (i < limit) {
      if (state_ == ScanState::kLocalName) {
        i = FindLocalName(i, limit);
        if (i >= limit) break;
        AssignTextAt(i, &record_.LocalName);
        state_ = ScanState::kUrl;
        ++i;
        continue;
      }
      // A content type counts only before the URL; once one is taken, the
      // URL found is still the first one after it.
      size_t url = FindUrl(i, limit);
      if (record_.ContentType.empty()) {
        size_t type = FindContentType(i, url);
        if (type < url) AssignTextAt(type + 4, &record_.ContentType);
      }
      if (url >= limit) break;
      TakeUrl(url, base);
      i = url + 1;
    }
  }

 private:
  // The first offset in [from, limit) holding "M0", or limit.
  size_t FindLocalName(size_t from, size_t limit) const { return FindPattern<'M', '0', 0>(from, limit); }

  // The first offset in [from, limit) holding "htt", or limit.
  size_t FindUrl(size_t from, size_t limit) const { return FindPattern<'h', 't', 't'>(from, limit); }

  // The first offset in [from, limit) where the bytes a, b (and c, when not
  // zero) follow each other, or limit. The bytes after `limit` that a match
  // looks at lie inside the block (the overlap keeps them there). Sixteen
  // offsets are tested at once where the processor allows.
  template <unsigned char a, unsigned char b, unsigned char c>
  size_t FindPattern(size_t from, size_t limit) const {
    size_t i = from;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(static_cast<char>(a));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
    const __m128i vc = _mm_set1_epi8(static_cast<char>(c));
    for (; i + 16 <= limit; i += 16) {
      const unsigned char* p = buf_ + i;
      __m128i hit = _mm_and_si128(
          _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), va),
          _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), vb));
      if (c != 0) {
        hit = _mm_and_si128(
            hit, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2)), vc));
      }
      int mask = _mm_movemask_epi8(hit);
      if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    while (i < limit) {
      const void* hit = std::memchr(buf_ + i, a, limit - i);
      if (hit == nullptr) return limit;
      i = static_cast<size_t>(static_cast<const unsigned char*>(hit) - buf_);
      if (buf_[i + 1] == b && (c == 0 || buf_[i + 2] == c)) return i;
      ++i;
    }
    return limit;
  }

  // The first offset in [from, to) where a content type begins: a length
  // byte, three zero bytes, and a non-zero first character; or `to`.
  size_t FindContentType(size_t from, size_t to) const {
    size_t i = from;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= to; i += 16) {
      const unsigned char* p = buf_ + i;
      auto at = [p](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)); };
      const __m128i first = at(0);
      __m128i length = _mm_setzero_si128();
      for (unsigned char value : kContentTypeLengths) {
        length = _mm_or_si128(length,
                              _mm_cmpeq_epi8(first, _mm_set1_epi8(static_cast<char>(value))));
      }
      const __m128i zeros = _mm_and_si128(_mm_cmpeq_epi8(at(1), zero),
                                          _mm_and_si128(_mm_cmpeq_epi8(at(2), zero),
                                                        _mm_cmpeq_epi8(at(3), zero)));
      const int candidates = _mm_movemask_epi8(_mm_and_si128(length, zeros));
      if (candidates == 0) continue;
      // The first candidate whose text is not empty, else on after this chunk.
      for (int bits = candidates; bits != 0; bits &= bits - 1) {
        size_t at_i = i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
        if (buf_[at_i + 4] != 0) return at_i;
      }
    }
#endif
    for (; i < to; ++i) {
      if (kIsContentTypeLength[buf_[i]] && buf_[i + 1] == 0 && buf_[i + 2] == 0 &&
          buf_[i + 3] == 0 && buf_[i + 4] != 0) {
        return i;
      }
    }
    return to;
  }

  // The text at offset i: up to the next zero byte or the end of the bytes
  // read, cut to the short string's length.
  void AssignTextAt(size_t i, ShortString* text) const {
    const unsigned char* start = buf_ + i;
    size_t room = std::min(n_ - i, ShortString::kMaxLength);
    const void* zero = std::memchr(start, 0, room);
    size_t length = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - start)
                         : room;
    *text = std::string_view(reinterpret_cast<const char*>(start), length);
  }

  void TakeUrl(size_t i, uint64_t base) {
    AssignTextAt(i, &record_.Url);
    listener_.OnIndexLine(base + i + 1, record_.LocalName);
    // Every URL gets its cached-file check, whatever the later tests say.
    bool reported = listener_.CachedFileExists(record_.LocalName);
    if (reported) {
      unsigned char last = record_.Url.back();
      reported = record_.Url != previous_url_ &&
                 !(last >= kBadLastFirst && last <= kBadLastLast) && last != kBadLastControl;
    }
    if (reported) listener_.OnReportEntry(record_);
    previous_url_ = record_.Url;
    record_.LocalName.clear();
    record_.Url.clear();
    record_.ContentType.clear();
    state_ = ScanState::kLocalName;
  }

  ScanState state_;
  ScanListener& listener_;
  const unsigned char* buf_ = nullptr;
  size_t n_ = 0;
  ReportEntry record_;  // the current record's texts, reused record after record
  ShortString previous_url_;
};

}  // namespace

bool ScanCacheIndex(ReadableFile& cache_index, uint64_t start, ScanState start_state,
                    ScanListener& listener) {
  std::vector<unsigned char> block(BlockSize);
  Scan scan(start_state, listener);
  uint64_t position = start;
  bool read_ok = true;
  for (;;) {
    if (position > BlockOverlap) position -= BlockOverlap;
    const uint64_t base = position;
    int64_t got = cache_index.ReadAt(base, block.data(), BlockSize);
    if (got < 0) {
      read_ok = false;  // a failed read counts as a read of nothing
      got = 0;
    }
    const size_t n = static_cast<size_t>(got);
    position = base + n;
    if (n > BlockOverlap) scan.ExamineBlock(block.data(), n, base);
    if (n < BlockSize) break;
  }
  return read_ok;
}

}  // namespace zevro
