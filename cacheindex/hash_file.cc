#include "cacheindex/hash_file.h"

#include <algorithm>

namespace zevro::cacheindex {
namespace {

// Entry values that mark the second entry of a pair.
constexpr uint16_t kOverflowLink = 0;
constexpr uint16_t kPartialKey = 1;
constexpr uint16_t kFullKey = 2;
constexpr uint16_t kFullKeyData = 3;
// From this value on, the entry is an offset. The table of a page with one pair already takes (2 +
// 3) * 2 = 10 bytes, so no valid offset is mistaken for a mark.
constexpr uint16_t kRealKey = 4;

// An overflow address holds a split number in its high 5 bits and a page number within that split
// in its low 11: 0x1003 is split 2, page 3.
constexpr int kSplitShift = 11;
constexpr uint16_t kSplitMask = 0x7FF;
// The library's header takes at least this much room.
constexpr uint32_t kMinHeaderRoom = 512;
constexpr uint64_t kProgressInterval = 256;  // pages between progress calls

uint32_t Big32(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint32_t Little32(const unsigned char* p) {
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// The smallest i with 2^i >= n, as the library rounds.
int Log2Up(uint64_t n) {
  int i = 0;
  while ((uint64_t{1} << i) < n) ++i;
  return i;
}

bool IsBucketSize(int64_t size) {
  return size >= kMinBucketSize && size <= kMaxBucketSize && (size & (size - 1)) == 0;
}

// The header's fields from its bytes, in the byte order its magic number
// shows (big-endian unless it reads right only little-endian).
HashHeader DecodeHeader(const unsigned char* bytes) {
  HashHeader h;
  h.little_endian_header = Big32(bytes) != kHashMagic && Little32(bytes) == kHashMagic;
  auto field = [&](size_t offset) {
    return h.little_endian_header ? Little32(bytes + offset) : Big32(bytes + offset);
  };
  auto signed_field = [&](size_t offset) { return static_cast<int32_t>(field(offset)); };
  h.magic = field(0);
  h.version = signed_field(4);
  h.byte_order = field(8);
  h.bucket_size = signed_field(12);
  h.bucket_shift = signed_field(16);
  h.directory_size = signed_field(20);
  h.segment_size = signed_field(24);
  h.segment_shift = signed_field(28);
  h.overflow_point = signed_field(32);
  h.last_freed = signed_field(36);
  h.max_bucket = signed_field(40);
  h.high_mask = signed_field(44);
  h.low_mask = signed_field(48);
  h.fill_factor = signed_field(52);
  h.keys = signed_field(56);
  h.header_pages = signed_field(60);
  h.char_key_hash = signed_field(64);
  for (int i = 0; i < kSpareCount; ++i) {
    h.spares[i] = signed_field(68 + 4 * static_cast<size_t>(i));
    const unsigned char* p = bytes + 196 + 2 * i;
    h.bitmaps[i] =
        static_cast<uint16_t>(h.little_endian_header ? p[0] | p[1] << 8 : p[0] << 8 | p[1]);
  }
  return h;
}

}  // namespace

HashFileReader::HashFileReader(ByteSource& source) : source_(source) {}

bool HashFileReader::ReadHeader(HashHeader* header, HashFileVisitor& visitor) {
  file_size_ = source_.Size();
  unsigned char bytes[kHeaderSize];
  if (!ReadHeaderBytes(bytes, visitor)) return false;
  header_ = DecodeHeader(bytes);
  if (header != nullptr) *header = header_;
  if (!CheckHeader(visitor)) return false;
  SetUpPages();
  return true;
}

bool HashFileReader::ReadHeaderBytes(unsigned char* bytes, HashFileVisitor& visitor) {
  if (file_size_ < kHeaderSize) {
    visitor.OnDamage({.kind = DamageKind::kHeaderCut, .bytes = file_size_});
    return false;
  }
  const int64_t got = source_.ReadAt(0, bytes, kHeaderSize);
  if (got < 0) {
    visitor.OnDamage({.kind = DamageKind::kHeaderReadFailed});
    return false;
  }
  if (static_cast<uint64_t>(got) < kHeaderSize) {
    visitor.OnDamage({.kind = DamageKind::kHeaderCut, .bytes = static_cast<uint64_t>(got)});
    return false;
  }
  return true;
}

bool HashFileReader::CheckHeader(HashFileVisitor& visitor) {
  const HashHeader& h = header_;
  if (h.magic != kHashMagic || (h.version != kHashVersion && h.version != kOldHashVersion)) {
    visitor.OnDamage({.kind = DamageKind::kNotAHashFile, .magic = h.magic, .version = h.version});
    return false;
  }

  if (h.byte_order == kLittleEndianPages || h.byte_order == kBigEndianPages) {
    big_endian_pages_ = h.byte_order == kBigEndianPages;
  } else {
    visitor.OnDamage({.kind = DamageKind::kByteOrder, .byte_order = h.byte_order});
  }

  if (IsBucketSize(h.bucket_size)) {
    bucket_size_ = static_cast<uint32_t>(h.bucket_size);
  } else {
    const bool shift_usable =
        h.bucket_shift >= Log2Up(kMinBucketSize) && h.bucket_shift <= Log2Up(kMaxBucketSize);
    bucket_size_ = shift_usable ? uint32_t{1} << h.bucket_shift : kUsualBucketSize;
    visitor.OnDamage(
        {.kind = DamageKind::kBucketSize, .stored = h.bucket_size, .used = bucket_size_});
  }
  page_count_ = (file_size_ + bucket_size_ - 1) / bucket_size_;

  // The header takes its own pages, at least enough for its 512 bytes.
  const uint64_t needed = (kMinHeaderRoom + bucket_size_ - 1) / bucket_size_;
  if (h.header_pages >= 1 && static_cast<uint64_t>(h.header_pages) >= needed &&
      static_cast<uint64_t>(h.header_pages) <= std::max<uint64_t>(page_count_, needed)) {
    header_pages_ = static_cast<uint64_t>(h.header_pages);
  } else {
    header_pages_ = needed;
    visitor.OnDamage(
        {.kind = DamageKind::kHeaderPages, .stored = h.header_pages, .used = header_pages_});
  }
  return true;
}

void HashFileReader::SetUpPages() {
  const HashHeader& h = header_;
  page_.assign(bucket_size_, 0);
  current_ = page_.data();
  seen_.assign((page_count_ + 63) / 64, 0);
  for (uint64_t p = 0; p < header_pages_ && p < page_count_; ++p) MarkInUse(p, 0);
  // The free-page bitmaps hold no pairs.
  if (h.overflow_point >= 0 && h.overflow_point < kSpareCount && h.spares[h.overflow_point] > 0) {
    const uint64_t bits_per_map = uint64_t{bucket_size_} * 8;
    const uint64_t maps = std::min<uint64_t>(
        kSpareCount,
        (static_cast<uint64_t>(h.spares[h.overflow_point]) + bits_per_map - 1) / bits_per_map);
    for (uint64_t i = 0; i < maps; ++i) {
      std::optional<uint64_t> page = OverflowPage(h.bitmaps[i]);
      if (page && !Seen(*page)) {
        MarkInUse(*page, 0);
        bitmap_pages_.push_back(*page);
      }
    }
  }
}

uint16_t HashFileReader::Get16(size_t index) const {
  const unsigned char* p = current_ + 2 * index;
  return static_cast<uint16_t>(big_endian_pages_ ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
}

// Overflow pages lie between groups of buckets, and spares counts those before each group. Buckets
// 4 to 7 all use spares[2]: with 1 header page and spares[2] = 2, bucket 5 is on page 5 + 1 + 2 =
// 8. The file's spares can be negative or huge, hence the signed sum and the check at both ends.
std::optional<uint64_t> HashFileReader::BucketPage(uint64_t bucket) const {
  int64_t page = static_cast<int64_t>(bucket) + static_cast<int64_t>(header_pages_);
  if (bucket > 0) page += header_.spares[Log2Up(bucket + 1) - 1];
  if (page < static_cast<int64_t>(header_pages_) || static_cast<uint64_t>(page) >= page_count_) {
    return std::nullopt;
  }
  return static_cast<uint64_t>(page);
}

// Takes the page of bucket 2^split - 1, by the same sum as BucketPage, and adds the page number:
// 0x1003 with 1 header page and spares[1] = 1 gives 3 + 1 + 1 + 3 = 8. The result is unchecked, so
// LinkedPage can tell an address before the first bucket from one past the end.
int64_t HashFileReader::RawOverflowPage(uint16_t address) const {
  const int split = address >> kSplitShift;
  const int64_t bucket = (int64_t{1} << split) - 1;
  int64_t page = bucket + static_cast<int64_t>(header_pages_);
  if (bucket > 0) page += header_.spares[split - 1];
  return page + (address & kSplitMask);
}

std::optional<uint64_t> HashFileReader::OverflowPage(uint16_t address) const {
  const int64_t page = RawOverflowPage(address);
  if (page < static_cast<int64_t>(header_pages_) || static_cast<uint64_t>(page) >= page_count_) {
    return std::nullopt;
  }
  return static_cast<uint64_t>(page);
}

bool HashFileReader::Seen(uint64_t page) const {
  return (seen_[page / 64] >> (page % 64) & 1) != 0;
}

// lowest_ is written only under keep_unused_, because it gets its size in ReadLivePairs, while
// ReadHeader marks pages before that.
void HashFileReader::MarkInUse(uint64_t page, uint32_t lowest) {
  seen_[page / 64] |= uint64_t{1} << (page % 64);
  if (keep_unused_) lowest_[page] = lowest;
}

uint64_t HashFileReader::WindowPages() const {
  return std::max<uint64_t>(1, kReadWindowBytes / bucket_size_);
}

bool HashFileReader::FillWindow(uint64_t first, uint64_t count) {
  // Zero until the read succeeds, so after a failure ReadPage finds no page in the window. The
  // resize may move the buffer current_ points into, so this must not run while a page is still
  // being parsed.
  window_count_ = 0;
  const uint64_t bytes = count * bucket_size_;
  if (window_.size() < bytes) window_.resize(bytes);
  const int64_t got = source_.ReadAt(first * bucket_size_, window_.data(), bytes);
  if (got < 0) return false;
  window_first_ = first;
  window_count_ = count;
  window_bytes_ = static_cast<uint64_t>(got);
  return true;
}

// Reads ahead the run of buckets whose pages follow each other directly; it breaks where overflow
// pages lie between two groups. A failed read needs no report here, as ReadPage then reads the
// pages singly and returns its own failure.
void HashFileReader::ReadBucketWindow(uint64_t bucket, uint64_t buckets) {
  const std::optional<uint64_t> first = BucketPage(bucket);
  if (!first || Seen(*first)) return;
  const uint64_t most = WindowPages();
  uint64_t count = 1;
  while (count < most && bucket + count < buckets && BucketPage(bucket + count) == *first + count &&
         !Seen(*first + count)) {
    ++count;
  }
  FillWindow(*first, count);
}

HashFileReader::ReadResult HashFileReader::ReadPage(uint64_t page) {
  const uint64_t offset = page * bucket_size_;
  if (offset >= file_size_) return ReadResult::kPastEnd;
  if (page >= window_first_ && page - window_first_ < window_count_) {
    // The window's read ended where the file did: a page it did not get
    // whole is cut, as its own read would find it.
    const uint64_t start = (page - window_first_) * bucket_size_;
    current_ = window_.data() + start;
    return window_bytes_ >= start + bucket_size_ ? ReadResult::kOk : ReadResult::kCut;
  }
  // A page outside the window goes to page_, so a chain's overflow pages leave the window intact
  // for the buckets after it.
  current_ = page_.data();
  const int64_t got = source_.ReadAt(offset, page_.data(), bucket_size_);
  if (got < 0) return ReadResult::kFailed;
  if (static_cast<uint64_t>(got) < bucket_size_) return ReadResult::kCut;
  return ReadResult::kOk;
}

bool HashFileReader::TakePage(uint64_t page, uint64_t bucket, uint64_t from,
                              HashFileVisitor& visitor) {
  Damage damage{.kind = DamageKind::kPagePastEnd,
                .page = page,
                .offset = page * bucket_size_,
                .bucket = bucket,
                .from_page = from};
  if (page >= page_count_) {
    visitor.OnDamage(damage);
    return false;
  }
  if (Seen(page)) {
    damage.kind = DamageKind::kPageSeen;
    visitor.OnDamage(damage);
    return false;
  }
  MarkInUse(page, 0);  // until the page is known good, its bytes are all unused
  if (++pages_read_ % kProgressInterval == 0) visitor.OnProgress(pages_read_, page_count_);
  switch (ReadPage(page)) {
    case ReadResult::kOk:
      return true;
    case ReadResult::kPastEnd:
      break;
    case ReadResult::kCut:
      damage.kind = DamageKind::kPageCut;
      break;
    case ReadResult::kFailed:
      damage.kind = DamageKind::kPageReadFailed;
      break;
  }
  visitor.OnDamage(damage);
  return false;
}

std::optional<uint64_t> HashFileReader::LinkedPage(uint16_t address, uint64_t page, uint64_t bucket,
                                                   HashFileVisitor& visitor) {
  const int64_t next = RawOverflowPage(address);
  if (next < static_cast<int64_t>(header_pages_)) {
    visitor.OnDamage({.kind = DamageKind::kPageAddress,
                      .page = page,
                      .offset = page * bucket_size_,
                      .bucket = bucket,
                      .address = address});
    return std::nullopt;
  }
  return static_cast<uint64_t>(next);  // past the end is found when it is taken
}

void HashFileReader::ReadChain(uint64_t bucket, uint64_t first_page, HashFileVisitor& visitor) {
  if (TakePage(first_page, bucket, kNoPage, visitor)) WalkChain(bucket, first_page, visitor);
}

void HashFileReader::WalkChain(uint64_t bucket, uint64_t page, HashFileVisitor& visitor) {
  uint64_t from = kNoPage;
  // Every page is taken at most once in the whole file, so the walk ends.
  for (;;) {
    const uint32_t size = bucket_size_;
    const uint64_t base = page * size;
    const uint16_t n = Get16(0);
    const uint64_t table_end = (uint64_t{n} + 3) * 2;
    const Damage table_damage{.kind = DamageKind::kPageTable,
                              .page = page,
                              .offset = base,
                              .bucket = bucket,
                              .from_page = from,
                              .entries = n};
    if (n == 0) {  // an empty page ends its chain
      if (keep_unused_) lowest_[page] = size;
      return;
    }
    if (table_end > size) {
      visitor.OnDamage(table_damage);
      return;
    }
    std::optional<uint64_t> next;
    bool damaged = n % 2 != 0;
    uint32_t previous = size;  // the end of the next key
    uint32_t lowest = size;
    for (uint16_t i = 1; i + 1 <= n && !damaged; i = static_cast<uint16_t>(i + 2)) {
      const uint16_t a = Get16(i);
      const uint16_t b = Get16(i + 1u);
      if (b == kOverflowLink) {
        damaged = i + 1 != n;  // the link is the last entry
        next = LinkedPage(a, page, bucket, visitor);
        if (!next) return;
        break;
      }
      if (b < kRealKey) {
        if (i != 1) {
          damaged = true;
          break;
        }
        if (!ReadBigPair(bucket, page, &next, visitor) || !next) return;
        lowest = 0;  // kept by ReadBigPair
        break;
      }
      if (b < table_end || b > a || a > previous) {
        damaged = true;
        break;
      }
      visitor.OnPair(std::string_view(reinterpret_cast<const char*>(current_) + a, previous - a),
                     std::string_view(reinterpret_cast<const char*>(current_) + b, a - b),
                     {page, base + a, bucket, false});
      previous = b;
      lowest = std::min<uint32_t>(lowest, b);
    }
    if (damaged) {
      visitor.OnDamage(table_damage);
      if (keep_unused_) lowest_[page] = 0;
      // The pairs after the damage are lost; the chain goes on when the
      // page's last entry is a link.
      if (!next && n >= 2 && n % 2 == 0 && Get16(n) == kOverflowLink) {
        next = LinkedPage(Get16(n - 1u), page, bucket, visitor);
      }
    } else if (keep_unused_ && lowest != 0) {
      lowest_[page] = lowest;
    }
    if (!next) return;
    from = page;
    page = *next;
    if (!TakePage(page, bucket, from, visitor)) return;
  }
}

bool HashFileReader::BucketLayout() const {
  const uint16_t n = Get16(0);
  const uint64_t table_end = (uint64_t{n} + 3) * 2;
  if (n % 2 != 0 || table_end > bucket_size_) return false;
  uint32_t previous = bucket_size_;  // the end of the next key
  uint32_t lowest = bucket_size_;
  for (uint16_t i = 1; i < n; i = static_cast<uint16_t>(i + 2)) {
    const uint16_t a = Get16(i);
    const uint16_t b = Get16(i + 1u);
    if (b == kOverflowLink) {
      if (i + 1 != n) return false;
      break;
    }
    if (b < kRealKey || b < table_end || b > a || a > previous) return false;
    previous = b;
    lowest = b;
  }
  // The page size is 65536 at most: its low 16 bits are stored.
  return Get16(n + 1u) == lowest - table_end && Get16(n + 2u) == (lowest & 0xFFFF);
}

bool HashFileReader::NeverWritten() const {
  return Get16(0) == 0 && Get16(1) == 0 && Get16(2) == 0;
}

uint64_t HashFileReader::ReadBucketsPastClaim(uint64_t first, HashFileVisitor& visitor) {
  // The bucket numbers that a header can name.
  constexpr uint64_t kBucketLimit = uint64_t{1} << 31;
  uint64_t read_to = 0;
  std::optional<uint64_t> previous;
  for (uint64_t bucket = first; bucket < kBucketLimit && !visitor.Stopped(); ++bucket) {
    const std::optional<uint64_t> page = BucketPage(bucket);
    // Bucket pages follow one another; the walk ends within the file.
    if (!page || (previous && *page <= *previous)) break;
    previous = page;
    if (Seen(*page)) continue;
    if (*page < window_first_ || *page - window_first_ >= window_count_) {
      ReadBucketWindow(bucket, kBucketLimit);
    }
    if (!TakePage(*page, bucket, kNoPage, visitor)) break;
    if (BucketLayout()) {
      WalkChain(bucket, *page, visitor);
      read_to = bucket + 1;
    } else if (NeverWritten()) {
      break;
    }
  }
  return read_to;
}

bool HashFileReader::ReadBigPair(uint64_t bucket, uint64_t page, std::optional<uint64_t>* next,
                                 HashFileVisitor& visitor) {
  const uint32_t size = bucket_size_;
  const uint64_t first_page = page;
  const uint64_t key_offset = page * size + Get16(1);
  bool in_key = true;
  key_.clear();
  data_.clear();
  auto fail = [&](DamageKind kind) {
    visitor.OnDamage({.kind = kind,
                      .page = page,
                      .offset = page * size,
                      .bucket = bucket,
                      .pair_page = first_page});
    if (keep_unused_) lowest_[page] = 0;
    return false;
  };
  for (;;) {
    const char* bytes = reinterpret_cast<const char*>(current_);
    const uint16_t n = Get16(0);
    const uint64_t table_end = (uint64_t{n} + 3) * 2;
    if (n < 2 || table_end > size) return fail(DamageKind::kBigPair);
    const uint16_t off = Get16(1);
    const uint16_t tag = Get16(2);
    const bool linked = n == 4 && Get16(4) == kOverflowLink;
    if (off < table_end || off > size) return fail(DamageKind::kBigPair);
    uint32_t lowest = off;
    bool done = false;
    std::optional<uint16_t> link;
    if (in_key) {
      if (n != 4 || tag < kPartialKey || tag > kFullKeyData) return fail(DamageKind::kBigPair);
      key_.append(bytes + off, size - off);
      link = Get16(3);
      if (tag == kFullKeyData) {
        const uint16_t data_offset = Get16(4);
        if (data_offset < table_end || data_offset > off) return fail(DamageKind::kBigPair);
        data_.append(bytes + data_offset, off - data_offset);
        lowest = data_offset;
        // The library keeps a free byte on the page when the data ends here.
        done = Get16(n + 1u) != 0;
        in_key = false;
      } else {
        if (!linked) return fail(DamageKind::kBigPair);
        in_key = tag == kPartialKey;
      }
    } else {
      if (tag != kFullKey && tag != kFullKeyData) return fail(DamageKind::kBigPair);
      if (tag == kFullKey && !linked) return fail(DamageKind::kBigPair);
      if (tag == kFullKeyData && n != 2 && !linked) return fail(DamageKind::kBigPair);
      data_.append(bytes + off, size - off);
      done = tag == kFullKeyData;
      if (n == 4) link = Get16(3);
    }
    if (keep_unused_) lowest_[page] = lowest;
    if (key_.size() + data_.size() > kMaxBigPairSize) return fail(DamageKind::kBigPairTooLong);
    if (done) {
      visitor.OnPair(key_, data_, {first_page, key_offset, bucket, true});
      *next = std::nullopt;
      if (link) *next = LinkedPage(*link, page, bucket, visitor);
      return true;
    }
    std::optional<uint64_t> following = LinkedPage(*link, page, bucket, visitor);
    if (!following) return false;
    const uint64_t from = page;
    page = *following;
    if (!TakePage(page, bucket, from, visitor)) return false;
  }
}

void HashFileReader::ReadLivePairs(HashFileVisitor& visitor, bool keep_unused) {
  keep_unused_ = keep_unused;
  if (keep_unused_) {
    lowest_.assign(page_count_, 0);
  }
  pages_read_ = 0;
  // A file of P pages holds at most P buckets; the header may claim more.
  const uint64_t claimed = header_.max_bucket < 0 ? 0 : uint64_t(header_.max_bucket) + 1;
  const uint64_t buckets = std::min<uint64_t>(claimed, page_count_);
  uint64_t missing_from = kNoPage;
  uint64_t missing_to = 0;
  auto report_missing = [&] {
    if (missing_from == kNoPage) return;
    visitor.OnDamage(
        {.kind = DamageKind::kBucketsPastEnd, .bucket = missing_from, .last_bucket = missing_to});
    missing_from = kNoPage;
  };
  for (uint64_t bucket = 0; bucket < buckets; ++bucket) {
    if (visitor.Stopped()) return;
    std::optional<uint64_t> page = BucketPage(bucket);
    if (!page) {
      if (missing_from == kNoPage) missing_from = bucket;
      missing_to = bucket;
      continue;
    }
    report_missing();
    if (*page < window_first_ || *page - window_first_ >= window_count_) {
      ReadBucketWindow(bucket, buckets);
    }
    ReadChain(bucket, *page, visitor);
  }
  if (claimed > buckets) {
    if (missing_from == kNoPage) missing_from = buckets;
    missing_to = claimed - 1;
  }
  report_missing();
  if (claimed == buckets && !visitor.Stopped()) {
    const uint64_t read_to = ReadBucketsPastClaim(claimed, visitor);
    if (read_to > claimed || header_.max_bucket < 0) {
      visitor.OnDamage({.kind = DamageKind::kBucketCount,
                        .stored = header_.max_bucket,
                        .used = std::max(read_to, claimed)});
    }
  }
  visitor.OnProgress(page_count_, page_count_);
}

// Hands out whole pages where the walk did not come or found damage, and elsewhere the gap between
// the table and the lowest used byte. It rests on seen_ and lowest_, so ReadLivePairs must run
// first with keep_unused set; without that, pages in use are given whole too.
void HashFileReader::ForEachUnusedBytes(UnusedBytesVisitor& visitor) {
  const uint32_t size = bucket_size_;
  const uint64_t most = WindowPages();
  uint64_t done = 0;
  // The pages in turn, a window at a time; the pages of a window whose read
  // fails are read one by one.
  uint64_t run_end = header_pages_;
  bool windowed = false;
  for (uint64_t page = header_pages_; page < page_count_; ++page) {
    if (visitor.Stopped()) return;
    if (++done % kProgressInterval == 0) visitor.OnProgress(done, page_count_);
    if (page == run_end) {
      const uint64_t count = std::min(most, page_count_ - page);
      windowed = FillWindow(page, count);
      run_end = page + count;
    }
    if (std::find(bitmap_pages_.begin(), bitmap_pages_.end(), page) != bitmap_pages_.end()) {
      continue;
    }
    const uint64_t offset = page * size;
    int64_t got = 0;
    if (windowed) {
      const uint64_t start = (page - window_first_) * size;
      current_ = window_.data() + start;
      got = window_bytes_ > start
                ? static_cast<int64_t>(std::min<uint64_t>(size, window_bytes_ - start))
                : 0;
    } else {
      current_ = page_.data();
      got = source_.ReadAt(offset, page_.data(), size);
    }
    if (got <= 0) continue;
    const uint32_t length = static_cast<uint32_t>(got);
    const uint32_t lowest = keep_unused_ && Seen(page) ? lowest_[page] : 0;
    uint32_t start = 0;
    uint32_t end = length;
    if (lowest != 0 && length == size) {
      // With n = 4 and a lowest of 3000, the gap runs from (4 + 3) * 2 = 14 to 2999. The cap at
      // `lowest` keeps start from passing end.
      start = static_cast<uint32_t>(std::min<uint64_t>((uint64_t{Get16(0)} + 3) * 2, lowest));
      end = lowest;
    }
    if (start >= end) continue;
    visitor.OnUnusedBytes(
        {page, offset + start,
         std::string_view(reinterpret_cast<const char*>(current_) + start, end - start),
         lowest == 0});
  }
  visitor.OnProgress(page_count_, page_count_);
}

}  // namespace zevro::cacheindex
