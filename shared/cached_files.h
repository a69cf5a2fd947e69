// The cached files of a cache directory, found by the local names of the
// cache index: a name that is not a plain DOS file name names no entry;
// any other names the directory's entry whose name equals it without
// regard to the case of ASCII letters, as the cache's file system compares
// them (of several, the first in byte order). The scanner and the exporter
// find them alike; what counts as a cached file that is there is each
// program's own: the scanner takes an entry of any kind, the exporter a
// regular file (exporter/common/cached_files.h).
//
// The directory is held open from the first look-up on and listed then. A
// listing is kept for good, or, under a refresh rule (the scanner's
// ListingRefresh), taken again when Refresh finds that the rule asks for
// it. A directory that cannot be listed is asked name by name.
#ifndef ZEVRO_SHARED_CACHED_FILES_H_
#define ZEVRO_SHARED_CACHED_FILES_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
  // `directory` is the cache directory, without a trailing '/'. Without a
  // refresh rule the first listing is kept for good.
  CachedFiles(Env& env, std::string directory,
              std::optional<ListingRefresh> refresh = std::nullopt);

  const std::string& directory() const { return directory_; }

  // Whether an entry of any kind is named by `local_name`.
  bool Exists(std::string_view local_name);

  // The name of the entry that `local_name` names, as the directory holds
  // it (`local_name` itself when the directory is asked name by name);
  // nullopt when there is none. Valid while the listing and `local_name`
  // are.
  std::optional<std::string_view> Find(std::string_view local_name);

  // One look at the directory's time, and a new listing when the refresh
  // rule asks for one (the scanner: before the names of each block of the
  // cache index are asked for). Nothing before the first look-up, or
  // without a rule.
  void Refresh();

  // The regular file that `local_name` names, as Find finds it, open for
  // reading (never through a link, never a directory, FIFO or device);
  // nullptr for anything else.
  std::unique_ptr<ReadableFile> Open(std::string_view local_name);

  // An entry of the listing: its name, what the listing says it is, and
  // its number, below ids(), which no other entry of the listing has.
  struct Entry {
    std::string_view name;
    EntryKind kind = EntryKind::kUnknown;
    size_t id = 0;
  };
  // The entry of the listing that `local_name` names; nullopt when there
  // is none or the directory is asked name by name. Valid while the
  // listing is.
  std::optional<Entry> EntryOf(std::string_view local_name);
  size_t ids() const { return names_ ? names_->ids() : 0; }
  // Open for that entry.
  std::unique_ptr<ReadableFile> OpenEntry(const Entry& entry);

  // How many listings were taken: the places, and what was read from the
  // files, hold while this stays the same.
  uint64_t listings() const { return listings_; }

  // Whether a listing, look-up or open has failed for a reason of the
  // system (Directory::failed): its files may have counted as absent or
  // unreadable although they are there.
  bool failed() const { return dir_ != nullptr && dir_->failed(); }

 private:
  void List();

  Env& env_;
  std::string directory_;
  std::optional<ListingRefresh> refresh_;
  std::unique_ptr<Directory> dir_;  // from the first look-up on
  uint64_t listings_ = 0;
  // The plain DOS names of the listing, each noted with what the entry is;
  // nullopt: asked name by name.
  std::optional<FoldedNames> names_;
};

}  // namespace zevro

#endif  // ZEVRO_SHARED_CACHED_FILES_H_
