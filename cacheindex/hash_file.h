// The hash file of the 4.4BSD database library, version 1.85 (DB_HASH), as
// the browser keeps its cache index, read page by page from any bytes.
//
// Header, at offset 0, 260 bytes of 32-bit fields in big-endian order (the
// library swaps them on a little-endian machine; a file whose magic reads
// right little-endian is taken in that order):
//   0 magic 0x061561 | 4 version (2; 1 is older, same layout) |
//   8 byte order of the pages: 1234 little-endian, 4321 big-endian |
//  12 bucket (page) size | 16 its log2 | 20 directory size | 24 segment size |
//  28 its log2 | 32 overflow point: the split point overflow pages are
//  taken from now | 36 last freed overflow page | 40 highest bucket |
//  44 high mask | 48 low mask | 52 fill factor | 56 number of keys |
//  60 header pages | 64 hash of a fixed key | 68 spares[32]: overflow
//  pages allocated up to each split point, cumulative |
//  196 bitmaps[32], 16-bit: overflow addresses of the free-page bitmaps.
//
// Pages. Page p lies at offset p * bucket size. Bucket b is page
//   b + header pages + (b > 0 ? spares[log2(b + 1) - 1] : 0)
// (log2 rounding up). An overflow address is 16 bits: a split point s in
// the top 5, a page number k (from 1) in the low 11; it names page
//   page of bucket 2^s - 1, plus k.
// A page is an array of 16-bit numbers in the file's page byte order:
//   [0] n, the count of entries | [1..n] entries | [n+1] free bytes |
//   [n+2] the lowest offset in use.
// Entries come in pairs (a, b). When b >= 4, a pair of the bucket: its key
// lies at [a, previous pair's b, or the page size for the first pair), its
// data at [b, a); data and keys are packed from the end of the page down,
// and the free space between the table and the lowest offset holds what
// deleted or moved pairs left behind. When b = 0 (the last pair), a is the
// overflow address of the next page of the bucket's chain. When b is 1, 2
// or 3 (the first pair only), the page belongs to a big pair, one too large
// for a page, spread over a chain of overflow pages:
//   key pages   [off, 1 (partial key), next, 0]: key bytes [off, size)
//   last key    [off, 2 (full key), next, 0]: the key ends at [off, size),
//               the data begins on the next page
//               [koff, 3 (full key and data), next, doff]: the key ends at
//               [koff, size), data at [doff, koff); the data ends here when
//               the page's free count is not 0 (the library keeps one free
//               byte so), else it goes on on the next page
//   data pages  [off, 2, next, 0]: data [off, size), more follows
//               [off, 3]: data [off, size), the last page of the pair;
//               [off, 3, next, 0] when the bucket's chain goes on
// After a big pair the bucket's chain goes on at the last page's next
// address (for a last key page that holds the whole data too, its next).
//
// The library fills in every field of a bucket page: its free bytes are
// the lowest offset in use less the table's end, the lowest offset is the
// data offset of its last pair (the page size when it holds none), and its
// pairs are pairs of the bucket (a big pair starts on an overflow page).
// A bucket page that the library has not written yet is all zeros.
#ifndef ZEVRO_CACHEINDEX_HASH_FILE_H_
#define ZEVRO_CACHEINDEX_HASH_FILE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cacheindex/byte_source.h"

namespace zevro::cacheindex {

inline constexpr uint32_t kHashMagic = 0x061561;
inline constexpr int32_t kHashVersion = 2;
inline constexpr int32_t kOldHashVersion = 1;
inline constexpr uint32_t kLittleEndianPages = 1234;
inline constexpr uint32_t kBigEndianPages = 4321;
inline constexpr size_t kHeaderSize = 260;
inline constexpr int kSpareCount = 32;
// The bucket size in practice, taken when the header's is unusable.
inline constexpr uint32_t kUsualBucketSize = 4096;
inline constexpr uint32_t kMinBucketSize = 256;
inline constexpr uint32_t kMaxBucketSize = 65536;
// No pair of a cache index comes near this; a longer big pair is damage.
inline constexpr size_t kMaxBigPairSize = 16 * 1024 * 1024;
// The most that one read takes in: the window of pages read together (at
// least one page, whatever the bucket size).
inline constexpr size_t kReadWindowBytes = 64 * 1024;

struct HashHeader {
  uint32_t magic = 0;
  int32_t version = 0;
  uint32_t byte_order = 0;
  int32_t bucket_size = 0;
  int32_t bucket_shift = 0;
  int32_t directory_size = 0;
  int32_t segment_size = 0;
  int32_t segment_shift = 0;
  int32_t overflow_point = 0;
  int32_t last_freed = 0;
  int32_t max_bucket = 0;
  int32_t high_mask = 0;
  int32_t low_mask = 0;
  int32_t fill_factor = 0;
  int32_t keys = 0;
  int32_t header_pages = 0;
  int32_t char_key_hash = 0;
  int32_t spares[kSpareCount] = {};
  uint16_t bitmaps[kSpareCount] = {};
  bool little_endian_header = false;  // the header was read little-endian
};

// What can be wrong in a hash file. Each is reported once per page (or
// once for the header) and the reader goes on with what it can still read.
enum class DamageKind {
  kHeaderCut,         // the file is shorter than the header (`bytes`)
  kHeaderReadFailed,  // the header could not be read
  kNotAHashFile,      // wrong `magic` or `version`: nothing is read
  kBucketSize,        // unusable bucket size (`stored`); the size `used` instead
  kHeaderPages,       // unusable header page count (`stored`); the count `used`
  kByteOrder,         // unknown page `byte_order`; little-endian is used
  kBucketsPastEnd,    // buckets `bucket` to `last_bucket` lie past the end
  kBucketCount,       // the highest bucket (`stored`) is too low for the pages,
                      // which hold `used` buckets (read as such)
  kPageAddress,       // a link (`address`) names no page of the file
  kPagePastEnd,       // the page lies past the end of the file
  kPageCut,           // the file ends inside the page
  kPageReadFailed,    // the page could not be read
  kPageTable,         // the page's offset table (of `entries`) does not fit or is out of order
  kPageSeen,          // the page was read before: a loop or a shared page
  kBigPair,           // a big pair's pages (from `pair_page`) do not fit together
  kBigPairTooLong,    // a big pair (from `pair_page`) longer than kMaxBigPairSize
  kNotARecord,        // a pair that is no cache record, for `reason` (see the cache index)
};

inline constexpr uint64_t kNoPage = ~uint64_t{0};

// One damage: where it lies, and what was found there as its kind says
// (the other fields keep their defaults).
struct Damage {
  DamageKind kind;
  uint64_t page = kNoPage;       // the damaged page, or kNoPage for the header
  uint64_t offset = 0;           // its file offset, or of the pair concerned
  uint64_t bucket = 0;           // the bucket whose chain led there
  uint64_t from_page = kNoPage;  // the page whose link led there, if any
  uint64_t bytes = 0;            // the bytes there are of the header
  uint32_t magic = 0;            // the header's magic number
  int32_t version = 0;           // and version
  uint32_t byte_order = 0;       // the header's byte order of the pages
  int32_t stored = 0;            // the header's value that cannot be used
  uint64_t used = 0;             // the value read with instead
  uint64_t last_bucket = 0;      // the last of the buckets from `bucket`
  uint16_t address = 0;          // the overflow address of a link
  uint16_t entries = 0;          // the count of the page's offset table
  uint64_t pair_page = kNoPage;  // the first page of a big pair
  int reason = 0;                // the cache index's reason code
};

// Where a pair was found.
struct PairLocation {
  uint64_t page = 0;    // the page that holds the pair's key (its first page)
  uint64_t offset = 0;  // the file offset of the key's first byte
  uint64_t bucket = 0;
  bool big = false;  // spread over overflow pages
};

class HashFileVisitor {
 public:
  virtual ~HashFileVisitor() = default;
  virtual void OnPair(std::string_view key, std::string_view data, const PairLocation& where) = 0;
  virtual void OnDamage(const Damage& damage) = 0;
  // Pages read so far of about `total` in this pass.
  virtual void OnProgress(uint64_t /*read*/, uint64_t /*total*/) {}
  // True once the visitor wants nothing more: the reading ends before the
  // next bucket's chain.
  virtual bool Stopped() { return false; }
};

// Bytes of one page that no live pair uses, for the recovery of stale
// records: the free space of a page of a bucket chain, or a whole page that
// no chain reaches.
struct UnusedBytes {
  uint64_t page = 0;
  uint64_t offset = 0;  // file offset of bytes[0]
  std::string_view bytes;
  bool whole_page = false;
};

class UnusedBytesVisitor {
 public:
  virtual ~UnusedBytesVisitor() = default;
  virtual void OnUnusedBytes(const UnusedBytes& unused) = 0;
  virtual void OnProgress(uint64_t /*read*/, uint64_t /*total*/) {}
  // True once the visitor wants nothing more: the reading ends before the
  // next page.
  virtual bool Stopped() { return false; }
};

// Reads a hash file from a source. Pages are read into buffers of a fixed
// size: a run of bucket pages that follow one another in the file, as the
// buckets do, is read in one window of up to kReadWindowBytes; any other
// page (an overflow page, a page of a big pair) on its own. Each page is
// read from the source at most once per pass. What is kept across pages is
// one bit per page of the file (and, once ReadLivePairs is told to, the
// lowest offset in use of each page).
class HashFileReader {
 public:
  explicit HashFileReader(ByteSource& source);

  // Reads, decodes and checks the header and sets the reading up. False
  // when nothing can be read (the damage is reported); true otherwise,
  // with any damage of the header reported and the usable values taken in
  // its place.
  bool ReadHeader(HashHeader* header, HashFileVisitor& visitor);

  // Every pair of every bucket chain, in bucket order and, within a chain,
  // in page order. A damaged page is reported and the chain ends there;
  // every chain is still read. The pages of the buckets after the header's
  // highest one are looked at too, up to the first that the library has
  // not written: each that holds a bucket page's layout is read as a bucket
  // page, and the header's count is reported as too low (so is a count
  // below one bucket). `keep_unused` makes the reader remember what
  // ForEachUnusedBytes needs. Needs ReadHeader first. Once the visitor is
  // stopped, no further bucket's chain is read.
  void ReadLivePairs(HashFileVisitor& visitor, bool keep_unused);

  // After ReadLivePairs(.., true): the unused bytes of every page in page
  // order, skipping the header and the free-page bitmaps, until the visitor
  // is stopped.
  void ForEachUnusedBytes(UnusedBytesVisitor& visitor);

  uint32_t bucket_size() const { return bucket_size_; }
  uint64_t page_count() const { return page_count_; }

 private:
  enum class ReadResult { kOk, kPastEnd, kCut, kFailed };

  // The header's bytes; false, reported, when the file is too short for
  // them or they cannot be read.
  bool ReadHeaderBytes(unsigned char* bytes, HashFileVisitor& visitor);
  // Checks the decoded header and takes the values to read with: those of
  // the header where they can be used, others in place of those that
  // cannot (reported). False, reported, when it is no hash file.
  bool CheckHeader(HashFileVisitor& visitor);
  // The page buffer and the page bits, with the header's pages and the
  // free-page bitmaps taken as read.
  void SetUpPages();

  uint16_t Get16(size_t index) const;
  // The page of a bucket, when it lies within the file after the header.
  std::optional<uint64_t> BucketPage(uint64_t bucket) const;
  // The page an overflow address names, as the header's spares give it
  // (any value; checked by the callers).
  int64_t RawOverflowPage(uint16_t address) const;
  std::optional<uint64_t> OverflowPage(uint16_t address) const;
  // The page a link on `page` names; nullopt, reported, when it names the
  // header or nothing.
  std::optional<uint64_t> LinkedPage(uint16_t address, uint64_t page, uint64_t bucket,
                                     HashFileVisitor& visitor);
  // Reads `page` into the page buffer, or finds it in the window, and
  // makes it the current page.
  ReadResult ReadPage(uint64_t page);
  // Reads, in one window, the pages of `bucket` and of the buckets after
  // it as long as each lies right after the one before, is not read yet
  // and is a page of the file (at most a window's worth): pages that this
  // pass takes next, each once. No window when the read fails.
  void ReadBucketWindow(uint64_t bucket, uint64_t buckets);
  // Reads pages [first, first + count) into the window as they come, all
  // taken as read; false when the read fails.
  bool FillWindow(uint64_t first, uint64_t count);
  uint64_t WindowPages() const;
  bool TakePage(uint64_t page, uint64_t bucket, uint64_t from, HashFileVisitor& visitor);
  void ReadChain(uint64_t bucket, uint64_t first_page, HashFileVisitor& visitor);
  // The chain from `page`, already taken and the current page, on.
  void WalkChain(uint64_t bucket, uint64_t page, HashFileVisitor& visitor);
  // Whether the current page holds a bucket page's layout, every field as
  // the library writes it; whether it is all zeros where the counts are.
  bool BucketLayout() const;
  bool NeverWritten() const;
  // Reads the buckets from `first` on whose pages hold a bucket page's
  // layout, until the first page never written, a page that does not come
  // after the one before, or the end of the file. Gives one past the last
  // bucket read (0 when none was).
  uint64_t ReadBucketsPastClaim(uint64_t first, HashFileVisitor& visitor);
  // Reads the big pair that starts on the page in the buffer; the page
  // number that the chain goes on with comes back in `next` (nullopt: the
  // chain ends). False when the chain cannot go on.
  bool ReadBigPair(uint64_t bucket, uint64_t page, std::optional<uint64_t>* next,
                   HashFileVisitor& visitor);
  void MarkInUse(uint64_t page, uint32_t lowest);
  bool Seen(uint64_t page) const;

  ByteSource& source_;
  HashHeader header_;
  uint64_t file_size_ = 0;
  uint32_t bucket_size_ = kUsualBucketSize;
  uint64_t header_pages_ = 1;
  uint64_t page_count_ = 0;  // whole or partial pages of the file
  bool big_endian_pages_ = false;
  std::vector<unsigned char> page_;         // a page read on its own
  std::vector<unsigned char> window_;       // pages read together
  uint64_t window_first_ = 0;               // the window's first page
  uint64_t window_count_ = 0;               // its pages; 0: no window
  uint64_t window_bytes_ = 0;               // the bytes the read gave
  const unsigned char* current_ = nullptr;  // the current page's bytes
  std::vector<uint64_t> seen_;              // one bit per page
  std::vector<uint32_t> lowest_;            // per page: lowest offset in use; 0: none kept
  std::vector<uint64_t> bitmap_pages_;
  bool keep_unused_ = false;
  uint64_t pages_read_ = 0;
  std::string key_, data_;  // a big pair being collected
};

}  // namespace zevro::cacheindex

#endif  // ZEVRO_CACHEINDEX_HASH_FILE_H_
