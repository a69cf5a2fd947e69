// The cached files that sit beside a cache index: small pages and images
// under their local names.
#ifndef ZEVRO_TOOLS_CACHEGEN_CACHED_FILES_H_
#define ZEVRO_TOOLS_CACHEGEN_CACHED_FILES_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace zevro::cachegen {

// An HTML page with CR LF line ends whose TITLE element holds `title` as
// given and begins within its first 100 bytes; the body is `body` followed
// by filler text up to at least `min_size` bytes. The page is always longer
// than the 50 bytes behind the title that a title reader needs.
std::string HtmlPage(std::string_view title, std::string_view body, size_t min_size = 0);

// A valid 1x1 GIF image (43 bytes).
std::string TinyGif();

// The start of a JPEG file followed by `size` - 4 bytes of made-up data.
std::string FakeJpeg(size_t size);

// Creates `directory` and its parents when missing. False on failure.
bool EnsureDirectory(const std::string& directory);

// Writes `contents` to `directory` + "/" + `name`, replacing any file of
// that name. False on failure.
bool WriteCachedFile(const std::string& directory, std::string_view name,
                     std::string_view contents);

}  // namespace zevro::cachegen

#endif  // ZEVRO_TOOLS_CACHEGEN_CACHED_FILES_H_
