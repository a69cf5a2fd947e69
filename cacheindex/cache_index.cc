#include "cacheindex/cache_index.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zevro::cacheindex {
namespace {

// The bytes that a data value starts with: its size and its version.
constexpr size_t kDataStart = 8;

// A hash of a key and its data, for telling copies apart.
uint64_t PairHash(std::string_view key, std::string_view data) {
  const uint64_t key_hash = std::hash<std::string_view>{}(key);
  return (key_hash ^ (key_hash >> 29)) * 0xBF58476D1CE4E5B9ULL ^
         std::hash<std::string_view>{}(data);
}

// Whether the 4 bytes at `p` can be a record's format version (3, 4 or 5,
// little-endian): the quick test that most bytes of unused space fail.
bool MaybeVersion(const char* p) {
  return p[1] == 0 && p[2] == 0 && p[3] == 0 && p[0] >= kFirstRecordVersion &&
         p[0] <= kLastRecordVersion;
}

// The first place from `from` on, before `to`, where a data value can
// begin as far as MaybeVersion tells (its version 4 bytes further on), or
// `to` when there is none. The eight bytes from every place before `to`
// lie within `bytes`. Sixteen places at a time (SSE2), where the bytes go
// on far enough, then one by one.
size_t NextVersionPlace(std::string_view bytes, size_t from, size_t to) {
  size_t place = from;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(static_cast<char>(kFirstRecordVersion));
  const __m128i last = _mm_set1_epi8(static_cast<char>(kLastRecordVersion));
  const __m128i zero = _mm_setzero_si128();
  // A block reads the bytes of 16 places and the 7 after the last.
  constexpr size_t kReach = 16 + 7;
  while (place + 16 <= to && place + kReach <= bytes.size()) {
    auto load = [&](size_t offset) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + place + offset));
    };
    const __m128i version = load(4);
    const __m128i in_range =
        _mm_cmpeq_epi8(_mm_min_epu8(_mm_max_epu8(version, first), last), version);
    const __m128i zeros =
        _mm_cmpeq_epi8(_mm_or_si128(_mm_or_si128(load(5), load(6)), load(7)), zero);
    const int found = _mm_movemask_epi8(_mm_and_si128(in_range, zeros));
    if (found != 0)
      return place + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(found)));
    place += 16;
  }
#endif
  for (; place < to; ++place) {
    if (MaybeVersion(bytes.data() + place + 4)) return place;
  }
  return to;
}

// A set of pair hashes, by open addressing in one array that doubles when
// half full (the value 0 marks a free slot and is stored as 1).
class HashSet {
 public:
  // True when `hash` was not in the set.
  bool Insert(uint64_t hash) {
    if (hash == 0) hash = 1;
    if (2 * (count_ + 1) > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == hash) return false;
      if (slots_[i] == 0) {
        slots_[i] = hash;
        ++count_;
        return true;
      }
    }
  }

 private:
  void Grow() {
    std::vector<uint64_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : 2 * old.size(), 0);
    count_ = 0;
    for (uint64_t hash : old) {
      if (hash != 0) Insert(hash);
    }
  }

  std::vector<uint64_t> slots_;
  size_t count_ = 0;
};

class Reader final : public HashFileVisitor, public UnusedBytesVisitor {
 public:
  Reader(const ReadOptions& options, CacheIndexVisitor& visitor, ReadSummary& summary)
      : options_(options), visitor_(visitor), summary_(summary) {}

  // HashFileVisitor: one live pair.
  void OnPair(std::string_view key, std::string_view data, const PairLocation& where) override {
    if (Stopped()) return;
    if (key.starts_with(kBookkeepingPrefix)) {
      if (!key.empty() && key.back() == '\0') key.remove_suffix(1);
      ++summary_.bookkeeping;
      visitor_.OnBookkeeping(key, data);
      return;
    }
    RecordError error = DecodeKey(key, &view_);
    if (error == RecordError::kNone) error = DecodeData(data, &view_);
    if (error != RecordError::kNone) {
      OnDamage({.kind = DamageKind::kNotARecord,
                .page = where.page,
                .offset = where.offset,
                .bucket = where.bucket,
                .reason = static_cast<int>(error)});
      return;
    }
    if (options_.stale) seen_.Insert(PairHash(key, data));
    ++summary_.live;
    Hand({RecordStatus::kLive, where.page, where.offset, where.big});
  }

  void OnDamage(const Damage& damage) override {
    if (Stopped()) return;
    ++summary_.damage;
    visitor_.OnDamage(damage);
  }

  void OnProgress(uint64_t read, uint64_t total) override {
    const uint64_t passes = options_.stale ? 2 : 1;
    visitor_.OnProgress(read + pass_ * total, total * passes);
  }

  bool Stopped() override {
    if (!stopped_) stopped_ = visitor_.Stopped();
    return stopped_;
  }

  // Whether the reading was stopped.
  bool stopped() const { return stopped_; }

  // The stale pass over pages of `bucket_size` bytes.
  void StartStalePass(uint32_t bucket_size) {
    pass_ = 1;
    bucket_size_ = bucket_size;
  }

  // UnusedBytesVisitor: bytes no live pair uses.
  void OnUnusedBytes(const UnusedBytes& unused) override {
    const std::string_view bytes = unused.bytes;
    // The places where a pair fits before the end.
    constexpr size_t kMinPair = kMinDataSize + kMinKeySize;
    const size_t places = bytes.size() < kMinPair ? 0 : bytes.size() - kMinPair + 1;
    for (size_t at = NextVersionPlace(bytes, 0, places); at < places && !Stopped();) {
      const size_t taken = TryStalePair(bytes, at, unused);
      at = NextVersionPlace(bytes, taken == 0 ? at + 1 : at + taken, places);
    }
  }

 private:
  // The decoded record to the visitor, as views or, when it does not take
  // those, copied.
  void Hand(const RecordLocation& where) {
    if (visitor_.OnRecordView(view_, where)) return;
    CopyRecord(view_, &record_);
    visitor_.OnRecord(record_, where);
  }

  // Whether a data value that decodes in full begins at `at`.
  bool DataAt(std::string_view bytes, size_t at, CacheRecordView* record) const {
    if (bytes.size() - at < kMinDataSize || !MaybeVersion(bytes.data() + at + 4)) return false;
    const int32_t data_size = LittleEndian32(bytes.data() + at);
    const int32_t version = LittleEndian32(bytes.data() + at + 4);
    if (version < kFirstRecordVersion || version > kLastRecordVersion ||
        data_size < static_cast<int32_t>(kMinDataSize) ||
        static_cast<uint64_t>(data_size) > bytes.size() - at) {
      return false;
    }
    return DecodeData(bytes.substr(at, static_cast<size_t>(data_size)), record, Texts::kWhole) ==
           RecordError::kNone;
  }

  // Whether a data value's start lies at `at`: its version, and a size from
  // the smallest data value up to the rest of the page. The value itself
  // need not be whole: a newer pair written over an old one may be cut in
  // turn, or run on past the unused bytes. The kDataStart bytes lie within
  // `bytes`.
  bool DataStartAt(std::string_view bytes, size_t at, const UnusedBytes& unused) const {
    if (!MaybeVersion(bytes.data() + at + 4)) return false;
    const int32_t size = LittleEndian32(bytes.data() + at);
    const uint64_t page_rest = bucket_size_ - (unused.offset + at) % bucket_size_;
    return size >= static_cast<int32_t>(kMinDataSize) && static_cast<uint64_t>(size) <= page_rest;
  }

  // The size of the stale pair whose data begins at `at`, reported; 0 when
  // there is none. A pair is taken only when its texts are whole and no
  // other data value starts inside it: a newer pair written over the old
  // one's bytes leaves them no record, even where what it changed (part of
  // a POST digest) does not show.
  size_t TryStalePair(std::string_view bytes, size_t at, const UnusedBytes& unused) {
    if (!DataAt(bytes, at, &view_)) return 0;
    const size_t data_length = static_cast<size_t>(LittleEndian32(bytes.data() + at));
    const size_t room = bytes.size() - at - data_length;
    if (room < kMinKeySize) return 0;
    const int32_t key_size = LittleEndian32(bytes.data() + at + data_length);
    if (key_size < static_cast<int32_t>(kMinKeySize) || static_cast<uint64_t>(key_size) > room) {
      return 0;
    }
    const std::string_view data = bytes.substr(at, data_length);
    const std::string_view key = bytes.substr(at + data_length, static_cast<size_t>(key_size));
    if (DecodeKey(key, &view_, Texts::kWhole) != RecordError::kNone || view_.url.empty()) {
      return 0;
    }
    const size_t length = data_length + key.size();
    // The places inside the pair whose size and version lie within `bytes`.
    const size_t inside_end = std::min(at + length, bytes.size() - kDataStart + 1);
    for (size_t inside = NextVersionPlace(bytes, at + 1, inside_end); inside < inside_end;
         inside = NextVersionPlace(bytes, inside + 1, inside_end)) {
      if (DataStartAt(bytes, inside, unused)) return 0;
    }
    if (seen_.Insert(PairHash(key, data))) {
      ++summary_.stale;
      const uint64_t key_offset = unused.offset + at + data_length;
      Hand({RecordStatus::kStale, unused.page, key_offset, false});
    }
    return length;
  }

  const ReadOptions& options_;
  CacheIndexVisitor& visitor_;
  ReadSummary& summary_;
  CacheRecordView view_;  // the pair being decoded
  CacheRecord record_;    // its copy for OnRecord, reused for every pair
  HashSet seen_;          // the pairs listed, live and stale
  uint64_t pass_ = 0;
  uint32_t bucket_size_ = kUsualBucketSize;
  bool stopped_ = false;  // once stopped, stopped for good
};

}  // namespace

ReadSummary ReadCacheIndex(ByteSource& source, const ReadOptions& options,
                           CacheIndexVisitor& visitor) {
  ReadSummary summary;
  Reader reader(options, visitor, summary);
  HashFileReader file(source);
  if (!file.ReadHeader(&summary.header, reader)) return summary;
  summary.readable = true;
  summary.bucket_size = file.bucket_size();
  summary.pages = file.page_count();
  file.ReadLivePairs(reader, options.stale);
  if (options.stale && !reader.Stopped()) {
    reader.StartStalePass(file.bucket_size());
    file.ForEachUnusedBytes(reader);
  }
  summary.stopped = reader.stopped();
  return summary;
}

}  // namespace zevro::cacheindex
