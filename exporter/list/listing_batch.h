// A run of what a listing hands over (cache_listing.h), captured on the
// thread that reads the cache index so that another thread can hand it on
// to its visitor in the same order: the start, the records, the damage
// reports and the progress, each where it came.
//
// Of a record the batch keeps what its row writes (record_columns.h): the
// URL, POST digest, local name, content type, encoding and charset (their
// bytes copied into the batch), method, content length, the three dates and
// where the record was found. A replayed record holds those fields and no
// others (the rest is zero or absent). Its cached file is looked up as the
// batch is replayed, so that the thread that replays takes that share of
// the work.
#ifndef ZEVRO_EXPORTER_LIST_LISTING_BATCH_H_
#define ZEVRO_EXPORTER_LIST_LISTING_BATCH_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "exporter/common/cache_listing.h"
#include "exporter/common/cached_files.h"
#include "exporter/list/output_buffer.h"

namespace zevro::exporter {

// A batch is full at this many bytes.
inline constexpr size_t kBatchBytes = 128 * 1024;

// The captures lie one after another in one run of bytes (written in place
// and read back in order, the cheapest for the two threads to share): a tag
// byte, then
//   start     uint64 path size | uint64 index size | the path
//   record    RecordHead (below, as it lies in memory) | its texts, one
//             after another, each as long as its size says
//   damage    cacheindex::Damage, as it lies in memory
//   progress  uint64 read | uint64 total
class ListingBatch {
 public:
  // The captures, each after the ones before.
  void AddStart(const std::string& index_path, uint64_t index_bytes);
  void AddRecord(const ListedRecordView& listed);
  void AddDamage(const cacheindex::Damage& damage);
  void AddProgress(uint64_t read, uint64_t total);

  // Hands every capture to `visitor` in order, as the listing handed it
  // over (a record first as views, copied when the visitor does not take
  // those), each record with its cached file found in `files`; stops early
  // once the visitor is stopped.
  void Replay(ListingVisitor& visitor, CachedFiles& files) const;

  // Whether a batch this full is to be handed on.
  bool full() const { return bytes_.size() >= kBatchBytes; }
  bool empty() const { return bytes_.size() == 0; }
  // Empties the batch, keeping its room (unless a huge text made it large).
  void Clear();

 private:
  enum class Tag : uint8_t { kStart, kRecord, kDamage, kProgress };

  // The texts of a record in the order they follow its head.
  enum TextIndex {
    kUrl,
    kPostDigest,
    kLocalName,
    kContentType,
    kContentEncoding,
    kCharset,
    kTexts
  };
  // The size of an absent text.
  static constexpr uint32_t kAbsent = ~uint32_t{0};
  // Flags of a record.
  static constexpr uint8_t kStale = 1;
  static constexpr uint8_t kBig = 2;

  struct RecordHead {
    uint64_t page;
    uint64_t offset;
    uint32_t text_sizes[kTexts];
    int32_t method;
    int32_t last_modified;
    int32_t last_accessed;
    int32_t expires;
    uint32_t content_length;
    uint8_t flags;
  };

  OutputBuffer bytes_;
};

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_LIST_LISTING_BATCH_H_
