// The index file "zevro.dat": one line per URL of the cache index, in the
// order of the cache index.
//
//   line     := position ' ' local-name CR LF
//   position := the 1-based position of the URL's first byte in "fat.db"
//               (its 0-based offset plus 1), decimal, no sign, no leading
//               zeros
//   local-name := the name of the cached file met before the URL, bytes as
//               found, every CR and LF written as '?' so a line stays a line
//
// The reader takes a line as the text up to a CR (at most 255 characters
// kept; the rest, the CR and one LF right after it are passed over), splits
// it at its first space, and reads the number as a 32-bit signed decimal.
#ifndef ZEVRO_SHARED_INDEX_FILE_H_
#define ZEVRO_SHARED_INDEX_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/short_string.h"

namespace zevro {

// One line of the index file, CR LF included.
std::string FormatIndexLine(uint64_t position, std::string_view local_name);
// The same line, appended to `out`.
void AppendIndexLine(uint64_t position, std::string_view local_name, std::string* out);

struct IndexLine {
  int32_t number = 0;  // 0 for an empty, malformed or out-of-range number
  ShortString local_name;
};

// Splits one line (without its end) at its first space. A line without a
// space has number 0 and is all local name.
IndexLine ParseIndexLine(std::string_view line);

// The number rule alone: optional sign, then digits only, within int32;
// anything else gives 0.
int32_t ParseIndexNumber(std::string_view text);

// Walks the lines of an index file's text by the reader's rule.
class IndexFileReader {
 public:
  explicit IndexFileReader(std::string_view text) : text_(text) {}
  // The next line, cut to 255 characters; false at the end of the text.
  bool Next(ShortString* line);

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace zevro

#endif  // ZEVRO_SHARED_INDEX_FILE_H_
