// The least a scanner run can do and still write the same index file: one
// thread reads the cache index in pieces of 1 MiB, walks the scan's two
// states over the positions of the 43 100-byte blocks (found by arithmetic,
// with memchr for the pattern's first byte) and writes one line per URL.
// No report, no cached-file check, no directory listing. The reference
// that the whole run is measured against.
#ifndef ZEVRO_BENCH_SCAN_MINIMAL_SCAN_H_
#define ZEVRO_BENCH_SCAN_MINIMAL_SCAN_H_

#include <cstdint>
#include <optional>
#include <string>

namespace zevro::bench {

// Scans `index_path` and writes the index file's lines to `out_path`
// (replaced). The number of lines, or nothing when a read or write failed.
std::optional<uint64_t> MinimalScan(const std::string& index_path, const std::string& out_path);

}  // namespace zevro::bench

#endif  // ZEVRO_BENCH_SCAN_MINIMAL_SCAN_H_
