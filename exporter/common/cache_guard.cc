/*
 * Resolves the cache directory once, at construction, and tests each output's real path against
 * that result.
 */
#include "exporter/common/cache_guard.h"

#include "exporter/common/messages.h"
#include "platform/real_path.h"

namespace zevro::exporter {

CacheGuard::CacheGuard(Env& env, const std::string& cache_directory)
    : cache_directory_(cache_directory), cache_real_(RealPath(env.FoundPath(cache_directory))) {}

bool CacheGuard::Refuses(const std::optional<std::string>& out_real, const std::string& out,
                         std::FILE* err) const {
  // Without a real path on either side nothing can be compared, and the output is not refused.
  if (!out_real || !cache_real_ || !IsAtOrBelow(*out_real, *cache_real_)) return false;
  PrintMessage(err, Tr("%s lies in the cache folder %s; the cache is never overwritten"),
               out.c_str(), cache_directory_.c_str());
  return true;
}

}  // namespace zevro::exporter
