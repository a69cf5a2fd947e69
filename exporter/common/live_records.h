// The live records of a cache directory with their cached files: what the
// mirror and the WARC file are made from, handed over one at a time as the
// cache index is read (StreamLiveRecords), or held in memory all together
// (ReadLiveRecords). The cache index is read as `zevexport list` reads it;
// each damage is told on standard error in the same line, on a terminal
// the percentage of pages read is shown (for a large index, or always),
// and a job hook (context.hook) follows the pages read and may stop the
// reading.
#ifndef ZEVRO_EXPORTER_COMMON_LIVE_RECORDS_H_
#define ZEVRO_EXPORTER_COMMON_LIVE_RECORDS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cacheindex/cache_record.h"
#include "exporter/common/cache_listing.h"
#include "exporter/common/cached_files.h"
#include "exporter/common/export_context.h"
#include "exporter/common/progress.h"

namespace zevro::exporter {

struct LiveRecord {
  cacheindex::CacheRecord record;
  uint64_t offset = 0;  // the file offset of its key in the cache index
  CachedFile file;

  // Whether the cached file can be copied: a regular file (never a link).
  bool HasFile() const { return exporter::HasFile(file); }
};

struct LiveRecords {
  ListingStatus status = ListingStatus::kOk;
  bool readable = false;            // a hash file: its records could be read
  std::string index_path;           // the cache index, as found
  std::vector<LiveRecord> records;  // in the cache index's order (ReadLiveRecords only)
  uint64_t listed = 0;              // live records read
  uint64_t damaged_pages = 0;       // pages (the header one of them) with a damage told
};

// How the reading is shown while it goes on.
struct LiveReading {
  const char* progress_text = nullptr;  // what the percentage is of; nullptr: the pages read
  bool progress_always = false;         // on a terminal whatever the size of the index
  bool writing = false;  // the job hook hears of the pages, and of each record, as writing too
  bool pages = true;     // the progress line and the job hook follow the pages read
};

// Reads the live records of `cache_directory`, in the cache index's order,
// and hands each to `take` (valid during the call only) with the progress
// line, to be wiped before a line of its own; `take` returns false to stop
// the reading (its output failed). `on_start`, when given,
// comes first, with the cache index's path once it is open; false stops
// too. When there is no cache index, says so on standard error. The result
// holds no records.
LiveRecords StreamLiveRecords(const std::string& cache_directory, const ExportContext& context,
                              const LiveReading& reading,
                              const std::function<bool(const ListedRecord&, Progress&)>& take,
                              const std::function<bool(const std::string&)>& on_start = nullptr);

// Reads the live records of `cache_directory` into memory. A cancelled job
// stops the reading: the records are then only those read so far.
LiveRecords ReadLiveRecords(const std::string& cache_directory, const ExportContext& context);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_LIVE_RECORDS_H_
