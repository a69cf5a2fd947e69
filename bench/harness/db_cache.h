// The used caches that the benchmarks measure, written through the real
// database library by zevdbcache (tools/dbcache), the one way each
// benchmark makes one.
#ifndef ZEVRO_BENCH_HARNESS_DB_CACHE_H_
#define ZEVRO_BENCH_HARNESS_DB_CACHE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace zevro::bench {

// Writes a cache of `records` records into `directory`, with zevdbcache's
// further `options` (such as --no-files, --varied-text, --linked-site).
// False, with a line on standard error, when zevdbcache fails.
bool WriteDbCache(const std::string& directory, uint64_t records,
                  const std::vector<std::string>& options = {});

}  // namespace zevro::bench

#endif  // ZEVRO_BENCH_HARNESS_DB_CACHE_H_
