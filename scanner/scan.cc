#include "scanner/scan.h"

#include <array>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZEVRO_SCAN_AVX2 1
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
// Zero bytes kept behind the bytes read. Every test ends with a byte that
// must not be zero ('0', 't', a text's first character), so a test that
// reaches into them fails, as one that needs a missing byte must; and the
// wide loads may run over the end without leaving the buffer.
constexpr size_t kPadding = 64;

constexpr std::array<bool, 256> MakeContentTypeLengthTable() {
  std::array<bool, 256> table{};
  for (unsigned char c : kContentTypeLengths) table[c] = true;
  return table;
}
constexpr std::array<bool, 256> kIsContentTypeLength = MakeContentTypeLengthTable();

// The offsets of one block at which the tests hold, in increasing order,
// found in one pass over the block: "M0" (a local name), "htt" (a URL), and
// a content-type length followed by three zero bytes and a non-zero byte.
// Each test depends on the bytes alone, not on the state of the scan, so the
// pass runs over the whole block before the scan walks its states over the
// offsets found; it also brings the block into the scanning thread's cache.
struct Sift {
  std::vector<uint32_t> local_names;
  std::vector<uint32_t> urls;
  std::vector<uint32_t> content_types;
};

inline void AddBits(uint32_t base, uint64_t bits, std::vector<uint32_t>* out) {
  for (; bits != 0; bits &= bits - 1) {
    out->push_back(base + static_cast<uint32_t>(__builtin_ctzll(bits)));
  }
}

// The tests at one offset, byte by byte.
inline void SiftOne(const unsigned char* buf, uint32_t i, Sift* sift) {
  const unsigned char* p = buf + i;
  if (p[0] == 'M' && p[1] == '0') sift->local_names.push_back(i);
  if (p[0] == 'h' && p[1] == 't' && p[2] == 't') sift->urls.push_back(i);
  if (kIsContentTypeLength[p[0]] && p[1] == 0 && p[2] == 0 && p[3] == 0 && p[4] != 0) {
    sift->content_types.push_back(i);
  }
}

// A content-type candidate is kept only when its text is not empty.
inline void AddContentTypes(const unsigned char* buf, uint32_t base, uint64_t bits,
                            std::vector<uint32_t>* out) {
  for (; bits != 0; bits &= bits - 1) {
    const uint32_t at = base + static_cast<uint32_t>(__builtin_ctzll(bits));
    if (buf[at + 4] != 0) out->push_back(at);
  }
}

#if defined(__SSE2__)
inline __m128i Load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline __m128i Byte(unsigned char c) { return _mm_set1_epi8(static_cast<char>(c)); }
#endif

// Sifts the offsets [0, limit) of `buf`, sixteen at a time.
void SiftPlain(const unsigned char* buf, size_t limit, Sift* sift) {
  uint32_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const auto mask = [](__m128i v) { return static_cast<uint64_t>(_mm_movemask_epi8(v)); };
  for (; i + 16 <= limit; i += 16) {
    const unsigned char* p = buf + i;
    const __m128i b0 = Load(p);
    const __m128i b1 = Load(p + 1);
    const __m128i b2 = Load(p + 2);
    const __m128i b3 = Load(p + 3);
    __m128i length = _mm_setzero_si128();
    for (unsigned char value : kContentTypeLengths) {
      length = _mm_or_si128(length, _mm_cmpeq_epi8(b0, Byte(value)));
    }
    const uint64_t local_names =
        mask(_mm_and_si128(_mm_cmpeq_epi8(b0, Byte('M')), _mm_cmpeq_epi8(b1, Byte('0'))));
    const uint64_t urls = mask(
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(b0, Byte('h')), _mm_cmpeq_epi8(b1, Byte('t'))),
                      _mm_cmpeq_epi8(b2, Byte('t'))));
    const uint64_t content_types = mask(_mm_and_si128(
        length, _mm_and_si128(_mm_cmpeq_epi8(b1, zero),
                              _mm_and_si128(_mm_cmpeq_epi8(b2, zero), _mm_cmpeq_epi8(b3, zero)))));
    if ((local_names | urls | content_types) == 0) continue;
    AddBits(i, local_names, &sift->local_names);
    AddBits(i, urls, &sift->urls);
    AddContentTypes(buf, i, content_types, &sift->content_types);
  }
#endif
  for (; i < limit; ++i) SiftOne(buf, i, sift);
}

#if defined(ZEVRO_SCAN_AVX2)
#define ZEVRO_AVX2 __attribute__((target("avx2")))
ZEVRO_AVX2 inline __m256i Load32(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
ZEVRO_AVX2 inline __m256i Byte32(unsigned char c) { return _mm256_set1_epi8(static_cast<char>(c)); }
ZEVRO_AVX2 inline uint64_t Mask32(__m256i v) {
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(v)));
}

// The same, thirty-two offsets at a time.
ZEVRO_AVX2 void SiftWide(const unsigned char* buf, size_t limit, Sift* sift) {
  const __m256i zero = _mm256_setzero_si256();
  uint32_t i = 0;
  for (; i + 32 <= limit; i += 32) {
    const unsigned char* p = buf + i;
    const __m256i b0 = Load32(p);
    const __m256i b1 = Load32(p + 1);
    const __m256i b2 = Load32(p + 2);
    const __m256i b3 = Load32(p + 3);
    __m256i length = _mm256_setzero_si256();
    for (unsigned char value : kContentTypeLengths) {
      length = _mm256_or_si256(length, _mm256_cmpeq_epi8(b0, Byte32(value)));
    }
    const uint64_t local_names = Mask32(
        _mm256_and_si256(_mm256_cmpeq_epi8(b0, Byte32('M')), _mm256_cmpeq_epi8(b1, Byte32('0'))));
    const uint64_t urls = Mask32(_mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi8(b0, Byte32('h')), _mm256_cmpeq_epi8(b1, Byte32('t'))),
        _mm256_cmpeq_epi8(b2, Byte32('t'))));
    const uint64_t content_types = Mask32(_mm256_and_si256(
        length, _mm256_and_si256(
                    _mm256_cmpeq_epi8(b1, zero),
                    _mm256_and_si256(_mm256_cmpeq_epi8(b2, zero), _mm256_cmpeq_epi8(b3, zero)))));
    if ((local_names | urls | content_types) == 0) continue;
    AddBits(i, local_names, &sift->local_names);
    AddBits(i, urls, &sift->urls);
    AddContentTypes(buf, i, content_types, &sift->content_types);
  }
  for (; i < limit; ++i) SiftOne(buf, i, sift);
}
#endif

// Sifts the offsets [0, limit) of `buf`, which holds kPadding bytes of room
// behind the bytes read (zero behind the last block).
void SiftBlock(const unsigned char* buf, size_t limit, Sift* sift) {
  sift->local_names.clear();
  sift->urls.clear();
  sift->content_types.clear();
#if defined(ZEVRO_SCAN_AVX2)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) {
    SiftWide(buf, limit, sift);
    return;
  }
#endif
  SiftPlain(buf, limit, sift);
}

// A text of a record, cut to the short string's length, kept in the scan.
struct Text {
  // Room for whole sixteen-byte pieces of the longest text.
  char bytes[ShortString::kMaxLength + 16];
  size_t size = 0;
  std::string_view view() const { return std::string_view(bytes, size); }
  bool SameAs(const Text& other) const {
    return size == other.size && std::memcmp(bytes, other.bytes, size) == 0;
  }
};

// The next offset of `offsets` at or after `from`, or `end`; `cursor` only
// moves forward, as the scan does through a block.
inline size_t NextAt(const std::vector<uint32_t>& offsets, size_t* cursor, size_t from,
                     size_t end) {
  while (*cursor < offsets.size() && offsets[*cursor] < from) ++*cursor;
  if (*cursor == offsets.size()) return end;
  return std::min<size_t>(offsets[*cursor], end);
}

// The scan of one run: the state and the texts carry over between blocks.
class Scan {
 public:
  Scan(ScanState state, ScanListener& listener) : state_(state), listener_(listener) {}

  // Examines the 0-based offsets 0 .. limit - 1 of a block of n bytes that
  // begins at file offset `base`, whose tests `sift` gives.
  void ExamineBlock(const unsigned char* buf, size_t n, size_t limit, uint64_t base,
                    const Sift& sift) {
    buf_ = buf;
    n_ = n;
    size_t local_names = 0, urls = 0, content_types = 0;  // cursors into sift
    size_t i = 0;
    while (i < limit) {
      if (state_ == ScanState::kLocalName) {
        i = NextAt(sift.local_names, &local_names, i, limit);
        if (i >= limit) break;
        AssignTextAt(i, &local_name_);
        state_ = ScanState::kUrl;
        ++i;
        continue;
      }
      // A content type counts only before the URL; once one is taken, the
      // URL found is still the first one after it.
      const size_t url = NextAt(sift.urls, &urls, i, limit);
      if (content_type_.size == 0) {
        const size_t type = NextAt(sift.content_types, &content_types, i, url);
        if (type < url) AssignTextAt(type + 4, &content_type_);
      }
      if (url >= limit) break;
      TakeUrl(url, base);
      i = url + 1;
    }
  }

 private:
  // The text at offset i: up to the next zero byte or the end of the bytes
  // read, cut to the short string's length.
  void AssignTextAt(size_t i, Text* text) const {
    const unsigned char* start = buf_ + i;
    const size_t room = std::min(n_ - i, ShortString::kMaxLength);
    size_t length = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, copied as they are searched for the zero; the
    // padding keeps the loads inside the buffer, and a piece copied beyond
    // the text's end is room of the text's own.
    for (;; length += 16) {
      if (length >= room) {
        length = room;
        break;
      }
      const __m128i piece = Load(start + length);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(text->bytes + length), piece);
      const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(piece, _mm_setzero_si128()));
      if (zeros != 0) {
        length = std::min(length + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(zeros))),
                          room);
        break;
      }
    }
#else
    while (length < room && start[length] != 0) ++length;
    std::memcpy(text->bytes, start, length);
#endif
    text->size = length;
  }

  void TakeUrl(size_t i, uint64_t base) {
    Text& url = *url_;
    AssignTextAt(i, &url);
    listener_.OnIndexLineText(base + i + 1, local_name_.view());
    // Every URL gets its cached-file check, whatever the later tests say.
    bool reported = listener_.CachedFileExistsText(local_name_.view());
    if (reported) {
      const unsigned char last =
          url.size == 0 ? 0 : static_cast<unsigned char>(url.bytes[url.size - 1]);
      reported = !url.SameAs(*previous_url_) && !(last >= kBadLastFirst && last <= kBadLastLast) &&
                 last != kBadLastControl;
    }
    if (reported) listener_.OnReportEntryText(local_name_.view(), content_type_.view(), url.view());
    std::swap(url_, previous_url_);
    local_name_.size = 0;
    content_type_.size = 0;
    state_ = ScanState::kLocalName;
  }

  ScanState state_;
  ScanListener& listener_;
  const unsigned char* buf_ = nullptr;
  size_t n_ = 0;
  // The current record's texts, and the URL of the record before it.
  Text local_name_;
  Text content_type_;
  Text urls_[2];
  Text* url_ = &urls_[0];
  Text* previous_url_ = &urls_[1];
};

// Reads the blocks of the cache index, in file order: ahead of the scan, in a
// thread of its own that reads every block into a few block buffers while
// the scan examines the one before; or each block in turn in the caller's
// thread.
class BlockReader {
 public:
  struct Block {
    unsigned char* data = nullptr;  // the bytes read, then kPadding bytes of room
    uint64_t base = 0;              // 0-based file offset of the first byte
    size_t bytes = 0;               // the count read; 0 for a failed read
    bool failed = false;
    size_t limit = 0;  // the offsets to examine: [0, limit)
  };

  BlockReader(ReadableFile& file, uint64_t start, Reading reading)
      : file_(file), next_base_(start) {
    if (reading == Reading::kAhead) StartThread();
  }

  ~BlockReader() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      changed_.notify_all();
    }
    thread_.join();
  }

  // The next block; the one before it may be reused from now on.
  const Block& Next() {
    if (!thread_.joinable()) {
      Read(&slots_[0], Buffer(0));
      return slots_[0];
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (taken_ > 0) ++consumed_;  // the block handed out before
    // The reader is woken when half the buffers are free, so that it reads
    // a few blocks in a row instead of one at each call.
    if (reader_waiting_ && filled_ - consumed_ <= kBuffers / 2) changed_.notify_all();
    if (filled_ == taken_) {
      scan_waiting_ = true;
      changed_.wait(lock, [this] { return filled_ > taken_; });
      scan_waiting_ = false;
    }
    return slots_[taken_++ % kBuffers];
  }

 private:
  static constexpr size_t kBuffers = 4;

  // Block buffer `i`, made when first used (a small file needs one); its
  // padding starts as zeros, and only bytes read are looked at before it.
  unsigned char* Buffer(size_t i) {
    if (buffers_[i] == nullptr) {
      buffers_[i].reset(new unsigned char[BlockSize + kPadding]);
      std::memset(buffers_[i].get() + BlockSize, 0, kPadding);
    }
    return buffers_[i].get();
  }

  // Reads the block at next_base_: a block starts 200 bytes before the end
  // of the one before it, so that the two share those bytes.
  void Read(Block* block, unsigned char* data) {
    if (next_base_ > BlockOverlap) next_base_ -= BlockOverlap;
    const int64_t got = file_.ReadAt(next_base_, data, BlockSize);
    block->data = data;
    block->base = next_base_;
    block->failed = got < 0;  // a failed read counts as a read of nothing
    block->bytes = got < 0 ? 0 : static_cast<size_t>(got);
    next_base_ += block->bytes;
    const bool last = block->bytes < BlockSize;
    // What an earlier block left behind the bytes read must not be seen.
    if (last) std::memset(data + block->bytes, 0, kPadding);
    // A full block leaves its last 200 bytes to the next one, which reads
    // them again; the last block is examined to its end.
    block->limit = last ? block->bytes : block->bytes - BlockOverlap;
  }

  void StartThread() {
    try {
      thread_ = std::thread([this] { ReadAhead(); });
    } catch (const std::system_error&) {
      // No thread to be had: the blocks are read in turn as asked for.
    }
  }

  void ReadAhead() {
    for (uint64_t k = 0;; ++k) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (k - consumed_ >= kBuffers) {
          reader_waiting_ = true;
          changed_.wait(lock, [&] { return stop_ || k - consumed_ <= kBuffers / 2; });
          reader_waiting_ = false;
        }
        if (stop_) return;
      }
      Block& block = slots_[k % kBuffers];
      Read(&block, Buffer(k % kBuffers));
      std::lock_guard<std::mutex> lock(mutex_);
      filled_ = k + 1;
      if (scan_waiting_) changed_.notify_all();
      if (block.bytes < BlockSize) return;
    }
  }

  ReadableFile& file_;
  uint64_t next_base_;  // the reading thread's alone once it runs
  std::unique_ptr<unsigned char[]> buffers_[kBuffers];
  Block slots_[kBuffers];
  uint64_t taken_ = 0;  // blocks handed to the scan (reading ahead)
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t filled_ = 0;    // blocks read
  uint64_t consumed_ = 0;  // blocks the scan is done with
  bool reader_waiting_ = false;
  bool scan_waiting_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace

void ScanListener::OnIndexLineText(uint64_t position, std::string_view local_name) {
  texts_.LocalName = local_name;
  OnIndexLine(position, texts_.LocalName);
}

bool ScanListener::CachedFileExistsText(std::string_view local_name) {
  texts_.LocalName = local_name;
  return CachedFileExists(texts_.LocalName);
}

void ScanListener::OnReportEntryText(std::string_view local_name, std::string_view content_type,
                                     std::string_view url) {
  texts_.LocalName = local_name;
  texts_.ContentType = content_type;
  texts_.Url = url;
  OnReportEntry(texts_);
}

bool ScanCacheIndex(ReadableFile& cache_index, uint64_t start, ScanState start_state,
                    ScanListener& listener) {
  return ScanCacheIndex(cache_index, start, start_state, listener, Reading::kAhead);
}

bool ScanCacheIndex(ReadableFile& cache_index, uint64_t start, ScanState start_state,
                    ScanListener& listener, Reading reading) {
  Scan scan(start_state, listener);
  BlockReader reader(cache_index, start, reading);
  Sift sift;
  bool read_ok = true;
  for (;;) {
    const BlockReader::Block& block = reader.Next();
    if (block.failed) read_ok = false;
    listener.OnBlock(block.base, block.bytes);
    if (block.limit > 0) {
      // One pass over the block brings it into this thread's cache too, for
      // the texts the scan then takes.
      SiftBlock(block.data, block.limit, &sift);
      scan.ExamineBlock(block.data, block.bytes, block.limit, block.base, sift);
    }
    if (block.bytes < BlockSize) break;
  }
  return read_ok;
}

}  // namespace zevro
