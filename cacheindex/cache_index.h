// The exact reading of the browser's cache index: every live pair of the
// hash file (hash_file.h) decoded as a cache record (cache_record.h), the
// bookkeeping pairs apart, and, when asked, the stale records that the
// file's unused bytes still hold.
//
// Bookkeeping pairs have keys that begin with "INT_" (a record's key begins
// with its own size, which never reads so): "INT_DiskCacheSize" and
// "INT_DiskCacheNumber" hold a 4-byte number, "INT_ExternalCacheNameString"
// a string.
//
// Stale records: the free space of the pages of the bucket chains, and the
// whole of each page that no chain reaches, are searched for a data value
// followed at once by its key, as a pair lies in a page; a candidate counts
// when both decode in full (the URL not empty) and no newer pair was
// written over it: no data value's start (a size that fits the page and a
// version) lies inside it, whether or not that value is whole. A copy byte
// for byte equal to a live pair, or to a stale one already found, is left
// out (told apart by a 64-bit hash of each pair listed: 8 to 32 bytes of
// memory per record, only when stale records are asked for). Stale pairs
// are found within one page only.
#ifndef ZEVRO_CACHEINDEX_CACHE_INDEX_H_
#define ZEVRO_CACHEINDEX_CACHE_INDEX_H_

#include <cstdint>
#include <string_view>

#include "cacheindex/byte_source.h"
#include "cacheindex/cache_record.h"
#include "cacheindex/hash_file.h"

namespace zevro::cacheindex {

inline constexpr std::string_view kBookkeepingPrefix = "INT_";

enum class RecordStatus { kLive, kStale };

struct RecordLocation {
  RecordStatus status = RecordStatus::kLive;
  uint64_t page = 0;    // the page that holds the start of the key
  uint64_t offset = 0;  // the file offset of the key's first byte
  bool big = false;     // a live pair spread over overflow pages
};

class CacheIndexVisitor {
 public:
  virtual ~CacheIndexVisitor() = default;
  // Every live record in the file's order, then every stale one.
  virtual void OnRecord(const CacheRecord& record, const RecordLocation& where) = 0;
  // Each record is offered first as views into the bytes read, valid during
  // the call only: a visitor that takes it so returns true, and OnRecord is
  // not called for it. A visitor that only writes the fields out saves the
  // copies of OnRecord's record.
  virtual bool OnRecordView(const CacheRecordView& /*record*/, const RecordLocation& /*where*/) {
    return false;
  }
  // A bookkeeping pair: its name (the key without a trailing zero) and value.
  virtual void OnBookkeeping(std::string_view /*name*/, std::string_view /*value*/) {}
  // A damaged part of the file; a live pair that is no record comes as
  // kNotARecord with its page and offset and the RecordError as `reason`.
  virtual void OnDamage(const Damage& damage) = 0;
  // Pages read so far of `total` (the file's pages, twice with stale records).
  virtual void OnProgress(uint64_t /*read*/, uint64_t /*total*/) {}
  // True once the visitor wants nothing more (its output failed): nothing
  // more comes to the visitor, and the reading ends before the next
  // bucket's chain or page. Asked before each pair.
  virtual bool Stopped() { return false; }
};

struct ReadOptions {
  bool stale = false;
};

struct ReadSummary {
  bool readable = false;  // the header was found; otherwise nothing was read
  HashHeader header;
  uint32_t bucket_size = 0;  // the bucket size the pages were read with
  uint64_t pages = 0;
  uint64_t live = 0;
  uint64_t stale = 0;
  uint64_t bookkeeping = 0;
  uint64_t damage = 0;   // damage reports
  bool stopped = false;  // the visitor stopped the reading before the end
};

ReadSummary ReadCacheIndex(ByteSource& source, const ReadOptions& options,
                           CacheIndexVisitor& visitor);

}  // namespace zevro::cacheindex

#endif  // ZEVRO_CACHEINDEX_CACHE_INDEX_H_
