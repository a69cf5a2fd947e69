// The cached files of a cache directory, found by the local names of the
// cache index as the scanner finds them: a name that is not a plain DOS
// file name names no file; otherwise it names the directory's entry whose
// name equals it without regard to the case of ASCII letters (the first in
// name order when several do). The directory is read once; one that cannot
// be read is asked name by name.
//
// The directory's names are kept compactly, for caches of hundreds of
// thousands of files: each name once, in one block of bytes, and a hash
// table of their places (about 25 bytes a name in all), rather than the
// scanner's FoldedNames, which spends memory on looking names up fastest.
#ifndef ZEVRO_EXPORTER_COMMON_CACHED_FILES_H_
#define ZEVRO_EXPORTER_COMMON_CACHED_FILES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace zevro::exporter {

struct CachedFile {
  bool exists = false;           // an entry of any kind is there
  std::string path;              // the entry's path (its name as on disk), when it exists
  std::optional<uint64_t> size;  // its size, when it is a regular file (not a link)
};

class CachedFiles {
 public:
  // `directory` is the cache directory, without a trailing '/'.
  CachedFiles(Env& env, std::string directory);

  // The entry that `local_name` names.
  CachedFile Find(std::string_view local_name);

 private:
  void Load();
  // The name of the directory's entry that matches `name` without regard
  // to case, or nullopt.
  std::optional<std::string_view> Match(std::string_view name) const;
  std::string_view NameAt(uint32_t place) const;

  Env& env_;
  std::string directory_;
  bool loaded_ = false;
  bool listed_ = false;          // false: not listed, asked name by name
  std::string names_;            // every name, each ended by a zero byte
  std::vector<uint32_t> table_;  // places in names_ plus one; 0 for an empty slot
};

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_CACHED_FILES_H_
