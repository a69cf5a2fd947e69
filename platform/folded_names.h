// The entries of one directory, looked up by name without regard to the case
// of ASCII letters, as a case-blind file system finds them. Of several
// entries whose names differ only in case, the first in byte order wins,
// in whatever order they are given, so that a directory's listing gives the
// same match on every run.
//
// Names of up to 15 bytes (every DOS name) lie in the table's slots
// themselves, so that looking one up touches one slot and allocates
// nothing; longer names are kept folded and sorted beside the table.
#ifndef ZEVRO_PLATFORM_FOLDED_NAMES_H_
#define ZEVRO_PLATFORM_FOLDED_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zevro {

class FoldedNames {
 public:
  // The entries' names as the directory holds them; the empty name is never
  // found.
  explicit FoldedNames(std::vector<std::string> names);

  // The entry whose name equals `name` without regard to case, as the
  // directory names it; nullptr when there is none. Valid while this lives.
  const std::string* Find(std::string_view name) const;

  // Whether Find(name) finds an entry; for a short name it touches only the
  // table.
  bool Contains(std::string_view name) const;

  // The place, among the names given, of the entry that Find finds; nullopt
  // when there is none.
  std::optional<size_t> IndexOf(std::string_view name) const;
  // The name given at that place.
  const std::string& NameAt(size_t index) const { return names_[index]; }

 private:
  static constexpr size_t kNoSlot = ~size_t{0};
  // A name of 1 to 15 bytes as a key: its length in the first byte, its
  // folded bytes after it, zeros behind. An empty slot is all zeros.
  struct Slot {
    uint64_t low = 0;
    uint64_t high = 0;
    bool empty() const { return low == 0 && high == 0; }
    bool operator==(const Slot&) const = default;
  };
  // The key of a name of 1 to 15 bytes; false for any other name.
  static bool MakeKey(std::string_view name, Slot* key);
  static size_t Hash(const Slot& key);
  // The slot that holds `key`, or kNoSlot.
  size_t SlotOf(const Slot& key) const;
  // The entry of a name that has no key, or nullptr.
  const std::string* FindLong(std::string_view name) const;

  std::vector<std::string> names_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> slot_names_;                          // index into names_, by slot
  std::vector<std::pair<std::string, uint32_t>> long_names_;  // folded, sorted
};

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_FOLDED_NAMES_H_
