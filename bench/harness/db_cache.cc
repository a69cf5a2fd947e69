/*
 * Builds the command line of the cache writer, runs it as a child and reduces its outcome to true
 * or false.
 */
#include "bench/harness/db_cache.h"

#include <cstdio>

#include "bench/harness/child_run.h"

namespace zevro::bench {

bool WriteDbCache(const std::string& directory, uint64_t records,
                  const std::vector<std::string>& options) {
  std::vector<std::string> argv = {ZEVDBCACHE_PATH, directory, "--records",
                                   std::to_string(records)};
  argv.insert(argv.end(), options.begin(), options.end());
  const auto run = RunChild(argv, kOutputDiscarded);
  // An empty result, as when the child could not be started, fails like a nonzero status.
  if (run && run->status == 0) return true;
  std::fprintf(stderr, "zevdbcache failed for %s (is libdb1-compat installed?)\n",
               directory.c_str());
  return false;
}

}  // namespace zevro::bench
