#include "exporter/common/cache_guard.h"

#include "platform/real_path.h"

namespace zevro::exporter {

CacheGuard::CacheGuard(Env& env, const std::string& cache_directory)
    : cache_directory_(cache_directory), cache_real_(RealPath(env.FoundPath(cache_directory))) {}

bool CacheGuard::Refuses(const std::optional<std::string>& out_real, const std::string& out,
                         std::FILE* err) const {
  if (!out_real || !cache_real_ || !IsAtOrBelow(*out_real, *cache_real_)) return false;
  std::fprintf(err, "zevexport: %s ligt in de cachemap %s; de cache wordt nooit overschreven\n",
               out.c_str(), cache_directory_.c_str());
  return true;
}

}  // namespace zevro::exporter
