// A cache directory listed record by record: its cache index read exactly
// (cacheindex/) and each record's cached file looked up beside it. The
// common ground of the subcommands of zevexport.
#ifndef ZEVRO_EXPORTER_COMMON_CACHE_LISTING_H_
#define ZEVRO_EXPORTER_COMMON_CACHE_LISTING_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "cacheindex/cache_index.h"
#include "exporter/common/cached_files.h"
#include "platform/env.h"

namespace zevro::exporter {

// One record with everything known about it; valid during the call that
// hands it over only.
struct ListedRecord {
  const cacheindex::CacheRecord& record;
  const cacheindex::RecordLocation& where;
  const CachedFile& file;  // the cached file its local name names
};

// The same with the record as views into the bytes read
// (cacheindex::CacheRecordView); valid during the call that hands it over
// only.
struct ListedRecordView {
  const cacheindex::CacheRecordView& record;
  const cacheindex::RecordLocation& where;
  const CachedFile& file;
};

class ListingVisitor {
 public:
  virtual ~ListingVisitor() = default;
  // Every live record in the cache index's order, then every stale one.
  virtual void OnRecord(const ListedRecord& listed) = 0;
  // Each record is offered first as views: a visitor that takes it so
  // returns true, and OnRecord is not called for it. A visitor that only
  // writes the fields out saves the copy of the record.
  virtual bool OnRecordView(const ListedRecordView& /*listed*/) { return false; }
  // A damaged part of the cache index.
  virtual void OnDamage(const cacheindex::Damage& damage) = 0;
  // Pages read so far of `total`.
  virtual void OnProgress(uint64_t /*read*/, uint64_t /*total*/) {}
  // Called once before anything else, when the cache index is open: its
  // path (its name as found on disk) and size.
  virtual void OnStart(const std::string& /*index_path*/, uint64_t /*index_bytes*/) {}
  // True once the visitor wants nothing more (its output failed): the
  // reading ends soon after, with nothing more handed over, and the
  // result's summary says it was stopped.
  virtual bool Stopped() { return false; }
  // True for a visitor that finds each record's cached file itself (on
  // another thread): its records then come with no file looked up (an
  // empty CachedFile). Asked once, before anything else.
  virtual bool FindsFilesItself() { return false; }
};

// Offers `listed` to `visitor` as views and, when it does not take those,
// hands it over as a copy made in `copy` (whose room is reused).
void HandOver(const ListedRecordView& listed, ListingVisitor& visitor,
              cacheindex::CacheRecord* copy);

enum class ListingStatus {
  kOk,       // the whole cache index was read
  kNoIndex,  // there is no cache index (no readable "fat.db")
  kDamaged,  // read partly: damage was reported
};

struct ListingResult {
  ListingStatus status = ListingStatus::kOk;
  std::string index_path;  // the path of the cache index, as found
  cacheindex::ReadSummary summary;
};

// Reads `cache_directory`/fat.db (its name looked up as the cached files'
// are) and hands every record to `visitor`.
ListingResult ListCache(Env& env, const std::string& cache_directory,
                        const cacheindex::ReadOptions& options, ListingVisitor& visitor);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_CACHE_LISTING_H_
