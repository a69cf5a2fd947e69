// The live records of a cache directory held in memory with their cached
// files: what the mirror and the WARC file are made from. The cache index is
// read as `zevexport list` reads it; each damage is told on standard error
// in the same line, and on a terminal the percentage of pages read is shown
// for a large index.
#ifndef ZEVRO_EXPORTER_COMMON_LIVE_RECORDS_H_
#define ZEVRO_EXPORTER_COMMON_LIVE_RECORDS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "cacheindex/cache_record.h"
#include "exporter/common/cache_listing.h"
#include "exporter/common/cached_files.h"
#include "exporter/common/export_context.h"

namespace zevro::exporter {

struct LiveRecord {
  cacheindex::CacheRecord record;
  uint64_t offset = 0;  // the file offset of its key in the cache index
  CachedFile file;

  // Whether the cached file can be copied: a regular file (never a link).
  bool HasFile() const { return file.exists && file.size.has_value(); }
};

struct LiveRecords {
  ListingStatus status = ListingStatus::kOk;
  bool readable = false;            // a hash file: its records could be read
  std::string index_path;           // the cache index, as found
  std::vector<LiveRecord> records;  // in the cache index's order
  uint64_t damaged_pages = 0;       // pages (the header one of them) with a damage told
};

// Reads the live records of `cache_directory`. When there is no cache
// index, says so on standard error. A cancelled job (context.hook) stops
// the reading: the records are then only those read so far.
LiveRecords ReadLiveRecords(const std::string& cache_directory, const ExportContext& context);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_LIVE_RECORDS_H_
