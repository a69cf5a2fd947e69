#include "platform/folded_names.h"

#include <cstring>

#include "platform/ascii_case.h"

namespace zevro {
namespace {

// The highest place a slot holds.
constexpr uint64_t kMostPlace = UINT32_MAX;

// The hash of a name as folded (FNV-1a, then the finishing steps of
// MurmurHash3, so that every byte moves the low bits, which pick the slot).
uint64_t FoldedHash(std::string_view name) {
  uint64_t h = 14695981039346656037u;
  for (const char c : name) h = (h ^ AsciiLower(static_cast<unsigned char>(c))) * 1099511628211u;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53u;
  h ^= h >> 33;
  return h;
}

uint64_t Tag(uint64_t hash) { return hash & ~kMostPlace; }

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
  slots_.assign(count + count / 3 + 1, 0);
  for (size_t place = 1; place < end;) {
    const std::string_view name = NameAt(static_cast<uint32_t>(place));
    const uint64_t hash = FoldedHash(name);
    uint64_t& slot = slots_[SlotOf(name, hash)];
    // Of several case twins, the first in byte order stays.
    if (slot == 0 || name < NameAt(static_cast<uint32_t>(slot))) slot = Tag(hash) | place;
    place += name.size() + 2;
  }
}

std::string_view FoldedNames::NameAt(uint32_t place) const {
  return std::string_view(bytes_.data() + place);
}

bool FoldedNames::NameIs(uint32_t place, std::string_view name) const {
  // A stored name that is shorter differs at its zero byte.
  const char* stored = bytes_.data() + place;
  for (size_t at = 0; at < name.size(); ++at) {
    if (stored[at] != name[at] && AsciiLower(static_cast<unsigned char>(stored[at])) !=
                                      AsciiLower(static_cast<unsigned char>(name[at]))) {
      return false;
    }
  }
  return stored[name.size()] == '\0';
}

size_t FoldedNames::SlotOf(std::string_view name, uint64_t hash) const {
  const size_t size = slots_.size();
  // The low half of the hash picks the first slot, the high half is the tag.
  size_t slot = static_cast<size_t>(((hash & kMostPlace) * size) >> 32);
  for (;; slot = slot + 1 == size ? 0 : slot + 1) {
    const uint64_t held = slots_[slot];
    if (held == 0) return slot;
    if ((held & ~kMostPlace) == Tag(hash) && NameIs(static_cast<uint32_t>(held), name)) {
      return slot;
    }
  }
}

std::optional<size_t> FoldedNames::SlotOf(std::string_view name) const {
  if (slots_.empty() || name.empty() || std::memchr(name.data(), 0, name.size()) != nullptr) {
    return std::nullopt;
  }
  const size_t slot = SlotOf(name, FoldedHash(name));
  if (slots_[slot] == 0) return std::nullopt;
  return slot;
}

std::optional<FoldedNames::Entry> FoldedNames::Find(std::string_view name) const {
  const std::optional<size_t> slot = SlotOf(name);
  if (!slot) return std::nullopt;
  const auto place = static_cast<uint32_t>(slots_[*slot]);
  return Entry{NameAt(place), static_cast<uint8_t>(bytes_[place - 1]), *slot};
}

bool FoldedNames::Contains(std::string_view name) const { return SlotOf(name).has_value(); }

}  // namespace zevro
