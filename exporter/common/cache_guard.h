// The cache is never an output: an output path that is the cache directory
// or lies in it (fat.db, a cached file, anything below it) is refused with
// one line naming both, before anything is read or written. Paths are
// compared with every link and "." and ".." resolved, so that another
// spelling of the same place is caught.
#ifndef ZEVRO_EXPORTER_COMMON_CACHE_GUARD_H_
#define ZEVRO_EXPORTER_COMMON_CACHE_GUARD_H_

#include <cstdio>
#include <optional>
#include <string>

#include "platform/env.h"

namespace zevro::exporter {

class CacheGuard {
 public:
  // The cache directory as the user gave it, found as the reading finds it.
  CacheGuard(Env& env, const std::string& cache_directory);

  // True, with its line on `err`, when the real path `out_real` (nullopt:
  // not known) is the cache directory or lies in it; `out` is the output
  // as the user gave it.
  bool Refuses(const std::optional<std::string>& out_real, const std::string& out,
               std::FILE* err) const;

 private:
  std::string cache_directory_;
  std::optional<std::string> cache_real_;
};

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_CACHE_GUARD_H_
