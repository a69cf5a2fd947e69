// Large synthetic caches for the benchmark and the tests: a cache index of
// a given size with about one record per 600 bytes, as in the browser's own
// files, whose records reuse the names of a fixed set of cached files.
#ifndef ZEVRO_TOOLS_CACHEGEN_SYNTHETIC_CACHE_H_
#define ZEVRO_TOOLS_CACHEGEN_SYNTHETIC_CACHE_H_

#include <cstdint>
#include <optional>
#include <string>

namespace zevro::cachegen {

// The mean distance from one record's start to the next one's.
inline constexpr uint64_t kSyntheticRecordSpacing = 600;

struct SyntheticOptions {
  uint64_t bytes = 0;  // exact size of "fat.db"
  uint64_t files = 1;  // cached files, at least 1; every record names one
  uint64_t seed = 1;
};

struct SyntheticSummary {
  uint64_t records = 0;  // records (URLs) written to the index
  uint64_t bytes = 0;    // size of "fat.db"
};

// Writes "fat.db" (streamed, never held in memory) and the cached files into
// `directory`, created when missing. The same options give the same bytes.
// Pages, images and a few records without a content type are mixed; now
// and then a record repeats the URL of the one before it. Nothing when
// `files` is 0 or a write fails.
std::optional<SyntheticSummary> WriteSyntheticCache(const std::string& directory,
                                                    const SyntheticOptions& options);

}  // namespace zevro::cachegen

#endif  // ZEVRO_TOOLS_CACHEGEN_SYNTHETIC_CACHE_H_
