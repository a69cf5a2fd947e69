// The title of a cached HTML page, taken from the first TITLE element that
// begins early in the file's first 500 bytes. No HTML is parsed: the start
// tag's letters are matched case-blind and the text is copied up to the
// next '<', with CR and LF turned into spaces.
#ifndef ZEVRO_SCANNER_TITLE_H_
#define ZEVRO_SCANNER_TITLE_H_

#include <cstddef>
#include <string>

#include "platform/env.h"
#include "shared/short_string.h"

namespace zevro {

// Bytes read from the start of a cached page.
inline constexpr size_t kTitleReadSize = 500;
// The start tag's '<' must lie at a position of at most n - 50.
inline constexpr size_t kTitleTailRoom = 50;

// The title found in the first `n` bytes of a page (n at most 500 in use).
// A title with no '<' after it runs to the end of the bytes.
ShortString ExtractPageTitle(const unsigned char* data, size_t n);

// The title of the cached file `local_name` in `cache_directory`; empty when
// the file cannot be read. A page that refuses the read-and-write open is
// read read-only; a symbolic link is never followed.
ShortString ReadPageTitle(Env& env, const std::string& cache_directory,
                          const ShortString& local_name);

}  // namespace zevro

#endif  // ZEVRO_SCANNER_TITLE_H_
