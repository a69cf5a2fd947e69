// What a mirror holds, so that a later run replaces only a mirror: the
// marker file OUT_DIR/.zevexport.lst lists every file that the run wrote
// (its path below OUT_DIR, one a line after a first line of its own), in
// the order of PathBefore. A folder that is not missing or empty may be
// written into only when it holds nothing but the files its marker lists,
// the folders on their way and the temporary files of runs
// (platform/temporary_files.h); a file listed that is no longer there is no
// matter. The lists are read and merged as streams, so that neither needs
// to be held whole.
#ifndef ZEVRO_EXPORTER_MIRROR_MIRROR_CONTENTS_H_
#define ZEVRO_EXPORTER_MIRROR_MIRROR_CONTENTS_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace zevro::exporter {

inline constexpr char kMarkerFileName[] = ".zevexport.lst";
inline constexpr std::string_view kMarkerFirstLine = "zevexport-spiegel 1";

// The order of the marker and of a walk of the tree that enters each folder
// right after its name, names in byte order: paths compared component by
// component ('/' before every other byte).
bool PathBefore(std::string_view a, std::string_view b);

// True for a path that a marker may list: components separated by '/',
// each not empty, "." or "..", without a zero byte, CR or LF, at most 64 of
// them and 4096 bytes in all.
bool IsListablePath(std::string_view path);

// The paths of a marker, read line by line from its file.
class MarkerLines {
 public:
  // `file` may be nullptr: no marker, no paths. It must outlive this.
  explicit MarkerLines(ReadableFile* file);

  // The next path, or nullopt at the end or once the marker is found not
  // to be one (see valid()).
  std::optional<std::string> Next();
  // False once the file is found not to be a marker in its own form: the
  // first line, a path that may not be listed, or paths out of order.
  bool valid() const { return valid_; }

 private:
  std::optional<std::string> Line();

  ReadableFile* file_;
  uint64_t offset_ = 0;
  std::string buffer_;
  size_t at_ = 0;
  bool ended_ = false;
  bool valid_ = true;
  std::string last_;
};

// Tells, entry by entry of a walk in the order of PathBefore, whether an
// earlier mirror's marker covers what OUT_DIR holds.
class ContentsCheck {
 public:
  enum class Verdict {
    kListed,   // a file the marker lists (whatever stands under its name)
    kFolder,   // a folder on the way to one: entered when it is a directory
    kForeign,  // not the mirror's: the run must not go on
  };
  // `marker` may list nothing; it must outlive this.
  explicit ContentsCheck(MarkerLines& marker);

  Verdict Visit(const std::string& path);
  // True when every entry visited was the mirror's and the whole marker
  // read in its form.
  bool Finish();

 private:
  MarkerLines& marker_;
  std::optional<std::string> next_;  // the first listed path not passed yet
};

// A list of paths handed over one at a time, in the order of PathBefore,
// each with an id of the caller's.
using PathVisitor = std::function<void(size_t id, const std::string& path)>;
using PathList = std::function<void(const PathVisitor& visit)>;

// Merges the marker's paths with `new_paths`, handing each path once to
// `take` with where it came from (and its id when it is a new one).
enum class ListedIn { kOld, kNew, kBoth };
inline constexpr size_t kNoId = ~size_t{0};
void MergeLists(
    MarkerLines& old_paths, const PathList& new_paths,
    const std::function<void(const std::string& path, ListedIn where, size_t id)>& take);

// The folders and name of a listed path.
std::vector<std::string> PathComponents(std::string_view path);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_MIRROR_MIRROR_CONTENTS_H_
