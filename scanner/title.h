// The title of a cached HTML page, taken from the first TITLE element that
// begins early in the file's first 500 bytes. No HTML is parsed: the start
// tag's letters are matched case-blind and the text is copied up to the
// next '<', with CR and LF turned into spaces.
#ifndef ZEVRO_SCANNER_TITLE_H_
#define ZEVRO_SCANNER_TITLE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scanner/cached_files.h"
#include "shared/short_string.h"

namespace zevro {

// Bytes read from the start of a cached page.
inline constexpr size_t kTitleReadSize = 500;
// The start tag's '<' must lie at a position of at most n - 50.
inline constexpr size_t kTitleTailRoom = 50;
// Local names whose titles a run keeps, the last ones read: a page named
// again by a later record is not read again, and memory stays flat however
// long the cache index is.
inline constexpr size_t kTitleMemoNames = 4096;

// The title found in the first `n` bytes of a page (n at most 500 in use).
// A title with no '<' after it runs to the end of the bytes.
ShortString ExtractPageTitle(const unsigned char* data, size_t n);

// The title of the cached file `local_name`, opened through `files` (for
// reading alone, so a read-only page has its title; never through a link;
// only a regular file); empty when it cannot be read.
ShortString ReadPageTitle(CachedFiles& files, std::string_view local_name);

// ReadPageTitle for the pages of one run, each read once while the cache
// directory's listing stays the same, for the last kTitleMemoNames names.
class PageTitles {
 public:
  explicit PageTitles(CachedFiles& files) : files_(files) {}

  // The title of `local_name`, valid until the next call.
  std::string_view Title(std::string_view local_name);

 private:
  // Hashes and compares std::string keys with std::string_view, so that a
  // look-up makes no string.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  struct Entry {
    std::string name;
    ShortString title;
  };

  CachedFiles& files_;
  uint64_t listings_ = 0;  // the listing the memo holds for
  std::unordered_map<std::string, size_t, Hash, std::equal_to<>> places_;  // into entries_
  std::vector<Entry> entries_;  // at most kTitleMemoNames, the oldest replaced first
  size_t oldest_ = 0;
};

}  // namespace zevro

#endif  // ZEVRO_SCANNER_TITLE_H_
