// The demo cache of samples/cache: a small cache index of about forty
// records and their cached files, showing the cases the scanner treats in
// its own way (missing files, repeated URLs, URLs that need escaping or
// shortening, "M0" inside a URL, content types it does not take).
#ifndef ZEVRO_TOOLS_CACHEGEN_DEMO_CACHE_H_
#define ZEVRO_TOOLS_CACHEGEN_DEMO_CACHE_H_

#include <string>

namespace zevro::cachegen {

// Writes "fat.db" and the cached files into `directory`, created when
// missing. The bytes are the same on every run. False on a failed write.
bool WriteDemoCache(const std::string& directory);

}  // namespace zevro::cachegen

#endif  // ZEVRO_TOOLS_CACHEGEN_DEMO_CACHE_H_
