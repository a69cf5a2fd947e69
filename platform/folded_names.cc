#include "platform/folded_names.h"

#include <cstring>

#include "platform/ascii_case.h"

namespace zevro {
namespace {

// The highest place a slot holds.
constexpr uint64_t kMostPlace = 0x7FFFFFFF;

// FNV-1a, for the folded bytes of a name one by one.
constexpr uint64_t kHashStart = 14695981039346656037u;
uint64_t HashStep(uint64_t h, unsigned char folded) { return (h ^ folded) * 1099511628211u; }

// The finishing steps of MurmurHash3, so that every byte moves the bits
// that pick the slot.
uint64_t Finished(uint64_t h) {
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53u;
  return h ^ (h >> 33);
}

}  // namespace

FoldedNames::FoldedNames(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (!Add(name)) break;
  }
  Index();
}

bool FoldedNames::Add(std::string_view name, uint8_t note) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return true;
  // The note, the name and its zero byte.
  if (bytes_.size() + 1 + name.size() + 1 > kMostPlace) return false;
  bytes_ += static_cast<char>(note);
  bytes_.append(name);
  bytes_ += '\0';
  return true;
}

void FoldedNames::Index() {
  const size_t end = bytes_.size();
  size_t count = 0;
  for (size_t place = 1; place < end; place += NameAt(static_cast<uint32_t>(place)).size() + 2) {
    ++count;
  }
  // At most three slots in four taken.
  slots_.assign(count + count / 3 + 1, Slot());
  for (size_t place = 1; place < end;) {
    const std::string_view name = NameAt(static_cast<uint32_t>(place));
    Slot key;
    uint64_t hash = 0;
    MakeKey(name, &key, &hash);
    key.place |= static_cast<uint32_t>(place);
    Slot& slot = slots_[SlotOf(name, key, hash)];
    // Of several case twins, the first in byte order stays.
    if (slot.place == 0 || name < NameAt(slot.place & ~kLonger)) slot = key;
    place += name.size() + 2;
  }
}

bool FoldedNames::MakeKey(std::string_view name, Slot* key, uint64_t* hash) {
  if (name.empty()) return false;
  uint64_t h = kHashStart;
  for (size_t at = 0; at < name.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(name[at]);
    if (c == 0) return false;
    const unsigned char folded = AsciiLower(c);
    if (at < kKeyBytes) key->key[at] = static_cast<char>(folded);
    h = HashStep(h, folded);
  }
  if (name.size() > kKeyBytes) key->place = kLonger;
  *hash = Finished(h);
  return true;
}

std::string_view FoldedNames::NameAt(uint32_t place) const {
  return std::string_view(bytes_.data() + place);
}

size_t FoldedNames::SlotOf(std::string_view name, const Slot& key, uint64_t hash) const {
  const size_t size = slots_.size();
  size_t slot = static_cast<size_t>(((hash & UINT32_MAX) * size) >> 32);
  for (;; slot = slot + 1 == size ? 0 : slot + 1) {
    const Slot& held = slots_[slot];
    if (held.place == 0) return slot;
    if (std::memcmp(held.key, key.key, kKeyBytes) != 0 ||
        (held.place & kLonger) != (key.place & kLonger)) {
      continue;
    }
    if ((held.place & kLonger) == 0) return slot;
    // A longer name: its bytes past the key, folded, and its end. A stored
    // name that is shorter differs at its zero byte, where the look ends.
    const char* stored = bytes_.data() + (held.place & ~kLonger);
    size_t at = kKeyBytes;
    while (at < name.size() && AsciiLower(static_cast<unsigned char>(stored[at])) ==
                                   AsciiLower(static_cast<unsigned char>(name[at]))) {
      ++at;
    }
    const bool same = at == name.size() && stored[at] == '\0';
    if (same) return slot;
  }
}

std::optional<size_t> FoldedNames::SlotOf(std::string_view name) const {
  Slot key;
  uint64_t hash = 0;
  if (slots_.empty() || !MakeKey(name, &key, &hash)) return std::nullopt;
  const size_t slot = SlotOf(name, key, hash);
  if (slots_[slot].place == 0) return std::nullopt;
  return slot;
}

std::optional<FoldedNames::Entry> FoldedNames::Find(std::string_view name) const {
  const std::optional<size_t> slot = SlotOf(name);
  if (!slot) return std::nullopt;
  const uint32_t place = slots_[*slot].place & ~kLonger;
  return Entry{NameAt(place), static_cast<uint8_t>(bytes_[place - 1]), *slot};
}

bool FoldedNames::Contains(std::string_view name) const { return SlotOf(name).has_value(); }

}  // namespace zevro
