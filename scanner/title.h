// The title of a cached HTML page, taken from the first TITLE element that
// begins early in the file's first 500 bytes. No HTML is parsed: the start
// tag's letters are matched case-blind and the text is copied up to the
// next '<', with CR and LF turned into spaces.
#ifndef ZEVRO_SCANNER_TITLE_H_
#define ZEVRO_SCANNER_TITLE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/cached_files.h"
#include "shared/short_string.h"

namespace zevro {

// Bytes read from the start of a cached page.
inline constexpr size_t kTitleReadSize = 500;
// The start tag's '<' must lie at a position of at most n - 50.
inline constexpr size_t kTitleTailRoom = 50;
// Pages whose titles a run keeps, the last ones read: a page named again by
// a later record is not read again, and memory stays flat however long the
// cache index is.
inline constexpr size_t kTitleMemoNames = 32768;

// The title found in the first `n` bytes of a page (n at most 500 in use).
// A title with no '<' after it runs to the end of the bytes.
ShortString ExtractPageTitle(const unsigned char* data, size_t n);

// The title of the cached file `local_name`, opened through `files` (for
// reading alone, so a read-only page has its title; never through a link;
// only a regular file); empty when it cannot be read.
ShortString ReadPageTitle(CachedFiles& files, std::string_view local_name);

// ReadPageTitle for the pages of one run, each read once while the cache
// directory's listing stays the same, for the last kTitleMemoNames pages.
// The titles are kept by the entries' ids in the listing, so a look-up
// costs no more than finding the entry.
class PageTitles {
 public:
  explicit PageTitles(CachedFiles& files) : files_(files) {}

  // The title of `local_name`, valid until the next call.
  std::string_view Title(std::string_view local_name);

 private:
  static constexpr uint32_t kNone = ~uint32_t{0};
  struct Kept {
    size_t id;  // the entry's
    ShortString title;
  };

  CachedFiles& files_;
  uint64_t listings_ = 0;          // the listing the titles are kept for
  std::vector<uint32_t> kept_at_;  // by entry id: its place in kept_, or kNone
  std::vector<Kept> kept_;         // at most kTitleMemoNames, the oldest replaced first
  size_t oldest_ = 0;
  ShortString read_;  // a title read without being kept
};

}  // namespace zevro

#endif  // ZEVRO_SCANNER_TITLE_H_
