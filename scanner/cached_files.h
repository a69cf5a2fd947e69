// The cached-file check of the scan: whether the cache directory holds an
// entry of a local name, of any kind, names compared without regard to the
// case of ASCII letters as the cache's file system compares them.
//
// The directory is listed at the first check and the listing is used while
// the directory stays unchanged: its modification time is looked at once per
// block of the cache index, right after the block is read, and the listing
// is read again before the names of a block whose time differs are asked
// for. A listing taken less than kStampSlack after the directory's last
// change may lack a change made within the same tick of a coarse file
// system clock, so it is taken once more when that time has passed. A
// directory that cannot be listed is asked name by name.
#ifndef ZEVRO_SCANNER_CACHED_FILES_H_
#define ZEVRO_SCANNER_CACHED_FILES_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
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

class CachedFiles {
 public:
  // The current time in nanoseconds since the epoch.
  using Clock = std::function<int64_t()>;

  // Checks names in `directory`; `now` is asked for the time only while a
  // listing is that recent.
  CachedFiles(Env& env, std::string directory, Clock now = SystemNow);

  // Whether an entry named `local_name` is in the directory. A name that is
  // not a plain DOS file name names no entry.
  bool Exists(std::string_view local_name);

  // In the thread that reads the cache index, right after the block at
  // file offset `offset` was read: notes the directory's modification time.
  void NoteBlockRead(uint64_t offset);

  // In the checking thread, before the names of the block at `offset` are
  // asked for: lists the directory again when the time noted for the block
  // (or, with none noted, the time now) differs from the listing's.
  void EnterBlock(uint64_t offset);

  static int64_t SystemNow();

 private:
  void List();

  Env& env_;
  std::string directory_;
  Clock now_;
  bool listed_ = false;
  std::optional<int64_t> stamp_;
  std::unique_ptr<FoldedNames> names_;  // plain DOS names only; nullptr: ask name by name
  std::optional<int64_t> list_again_at_;

  struct Note {
    uint64_t offset;
    std::optional<int64_t> stamp;
  };
  std::mutex notes_mutex_;
  std::deque<Note> notes_;  // in the order of the reads
};

}  // namespace zevro

#endif  // ZEVRO_SCANNER_CACHED_FILES_H_
