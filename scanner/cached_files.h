// The cached files of the scan: whether the cache directory holds an entry
// of a local name, of any kind, names compared without regard to the case
// of ASCII letters as the cache's file system compares them; and the
// cached file of a name, opened for its title.
//
// The directory is held open from the first check on and listed then; the
// listing is used while the refresh rule (ListingRefresh) finds it fresh,
// which it asks once per block of the cache index, right before the names
// of the block are asked for. A directory that cannot be listed is asked
// name by name.
#ifndef ZEVRO_SCANNER_CACHED_FILES_H_
#define ZEVRO_SCANNER_CACHED_FILES_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/folded_names.h"

namespace zevro {

// The coarsest tick of the file systems a cache may lie on (FAT keeps
// times in steps of 2 seconds), with a margin, in nanoseconds.
inline constexpr int64_t kStampSlack = 3'000'000'000;

// The scan's rule for reading its listing of the cache directory again:
// whenever the directory's modification time differs from the one it had
// when the listing was taken; and, for a listing taken less than
// kStampSlack after the directory's last change (which may lack a change
// made within the same tick of a coarse clock), once more when that time
// has passed.
class ListingRefresh {
 public:
  // The current time in nanoseconds since the epoch.
  using Clock = std::function<int64_t()>;
  static int64_t SystemNow();

  // `now` is asked for the time only while a listing is that recent.
  explicit ListingRefresh(Clock now = SystemNow) : now_(std::move(now)) {}

  // A listing was taken; `stamp` is the directory's time looked at just
  // before it (so a change while the names are read shows as a new time).
  void Listed(std::optional<int64_t> stamp);
  // Whether the listing is to be taken again, the directory's time being
  // `stamp` now.
  bool Stale(std::optional<int64_t> stamp) const;

 private:
  Clock now_;
  std::optional<int64_t> stamp_;
  std::optional<int64_t> again_at_;
};

class CachedFiles {
 public:
  CachedFiles(Env& env, std::string directory, ListingRefresh refresh = ListingRefresh());

  // Whether an entry named `local_name` is in the directory. A name that is
  // not a plain DOS file name names no entry.
  bool Exists(std::string_view local_name);

  // Before the names of a block of the cache index are asked for: one look
  // at the directory's time, and a new listing when the rule asks for one.
  void EnterBlock();

  // The regular file that `local_name` names, as Exists finds it, open for
  // reading (never through a link, never a directory, FIFO or device);
  // nullptr for anything else.
  std::unique_ptr<ReadableFile> Open(std::string_view local_name);

  // The entries of the listing, each known by its place in it, 0 to
  // entries() - 1: the place of the entry that `local_name` names, as
  // Exists finds it; nullopt when there is none or the directory is asked
  // name by name.
  std::optional<size_t> EntryOf(std::string_view local_name);
  size_t entries() const { return kinds_.size(); }
  // Open for the entry at that place.
  std::unique_ptr<ReadableFile> OpenEntry(size_t entry);

  // How many listings were taken: the places, and what was read from the
  // files, hold while this stays the same.
  uint64_t listings() const { return listings_; }

 private:
  void List();

  Env& env_;
  std::string directory_;
  ListingRefresh refresh_;
  std::unique_ptr<Directory> dir_;  // from the first check on
  uint64_t listings_ = 0;
  // The plain DOS names of the listing and what each entry is; nullopt:
  // asked name by name.
  std::optional<FoldedNames> names_;
  std::vector<EntryKind> kinds_;
};

}  // namespace zevro

#endif  // ZEVRO_SCANNER_CACHED_FILES_H_
