// The cached files of a cache directory, found by the local names of the
// cache index as the scanner finds them: a name that is not a plain DOS
// file name names no file; otherwise it names the directory's entry whose
// name equals it without regard to the case of ASCII letters (the first in
// name order when several do). The directory is read once; one that cannot
// be read is asked name by name.
#ifndef ZEVRO_EXPORTER_CACHED_FILES_H_
#define ZEVRO_EXPORTER_CACHED_FILES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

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

  Env& env_;
  std::string directory_;
  bool loaded_ = false;
  bool listed_ = false;
  struct Entry {
    std::string name;  // as on disk
    bool plain;        // a plain DOS file name, as every name that folds to it is
  };
  // A name is looked up by its folded bytes and their hash, made while it
  // is folded eight bytes at a time, without a string made for it.
  struct FoldedName {
    std::string_view text;
    uint64_t hash;
  };
  static uint64_t HashOf(std::string_view folded);
  struct FoldedHash {
    using is_transparent = void;
    size_t operator()(const std::string& folded) const { return HashOf(folded); }
    size_t operator()(const FoldedName& name) const { return name.hash; }
  };
  struct FoldedEqual {
    using is_transparent = void;
    bool operator()(const std::string& a, const std::string& b) const { return a == b; }
    bool operator()(const FoldedName& a, const std::string& b) const { return a.text == b; }
    bool operator()(const std::string& a, const FoldedName& b) const { return a == b.text; }
  };
  std::unordered_map<std::string, Entry, FoldedHash, FoldedEqual> by_folded_name_;
  std::string folded_;  // room for the name looked up, folded; reused
};

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_CACHED_FILES_H_
