// The entries of one directory, looked up by name without regard to the case
// of ASCII letters, as a case-blind file system finds them. Of several
// entries whose names differ only in case, the first in byte order wins,
// in whatever order they are given, so that a directory's listing gives the
// same match on every run.
//
// Kept compactly, for directories of hundreds of thousands of files: every
// name once, in one block of bytes, and a table of 16-byte slots that each
// hold the first 12 bytes of a name, folded, and the place of the name, so
// that finding a DOS name (at most 12 bytes) touches its slot alone. A DOS
// name takes about 35 bytes in all.
#ifndef ZEVRO_PLATFORM_FOLDED_NAMES_H_
#define ZEVRO_PLATFORM_FOLDED_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zevro {

class FoldedNames {
 public:
  // An entry found: its name as the directory holds it, the note added with
  // it, and its number, below ids(), which no other entry found has.
  struct Entry {
    std::string_view name;
    uint8_t note = 0;
    size_t id = 0;
  };

  FoldedNames() = default;
  // The names as the directory holds them, each added, then indexed.
  explicit FoldedNames(const std::vector<std::string>& names);

  // Adds a name, with a byte that the caller keeps with it (what the entry
  // is, say). An empty name, or one that holds a zero byte, is never found.
  // False, and nothing added, once the names would pass the 4 GiB that the
  // slots reach.
  bool Add(std::string_view name, uint8_t note = 0);
  // After the last Add: makes the table. Only names added before are found.
  void Index();

  // The entry whose name equals `name` without regard to case. The views
  // are valid while this lives.
  std::optional<Entry> Find(std::string_view name) const;
  bool Contains(std::string_view name) const;

  // The bound of the entries' ids.
  size_t ids() const { return slots_.size(); }

 private:
  // The bytes of a name that a slot holds, folded, zeros behind.
  static constexpr size_t kKeyBytes = 12;
  struct Slot {
    char key[kKeyBytes] = {};
    // The place of the name's first byte in bytes_ (0: an empty slot, as no
    // name begins at 0), with kLonger set for a name of more than
    // kKeyBytes bytes.
    uint32_t place = 0;
  };
  static constexpr uint32_t kLonger = 0x80000000;

  // The key of `name`, and its hash as folded; false for a name that is
  // never found.
  static bool MakeKey(std::string_view name, Slot* key, uint64_t* hash);
  std::string_view NameAt(uint32_t place) const;
  // The slot of `name`, whose key and hash are these: the one that holds
  // it, or the empty one where it would go.
  size_t SlotOf(std::string_view name, const Slot& key, uint64_t hash) const;
  // The slot that holds `name`, or nullopt.
  std::optional<size_t> SlotOf(std::string_view name) const;

  // Each name as its note, its bytes and a zero byte.
  std::string bytes_;
  std::vector<Slot> slots_;
};

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_FOLDED_NAMES_H_
