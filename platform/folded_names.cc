#include "platform/folded_names.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_words.h"

namespace zevro {
namespace {

// The words a name is read in hold eight of its bytes each.
constexpr size_t kWordBytes = 8;
// The highest place a slot holds.
constexpr uint64_t kMostPlace = UINT32_MAX;

// The `n` (at most eight) bytes at `p` as a word, zeros behind, with the
// ASCII capitals A to Z made small (a capital's 0x20 bit set).
uint64_t FoldedWord(const char* p, size_t n) {
  uint64_t word = 0;
  std::memcpy(&word, p, n);
  return word | (BytesInRange(word, 'A', 'Z') >> 2);
}

// The hash of a name as folded: every byte moves every bit (the finishing
// steps of MurmurHash3 after each word).
uint64_t FoldedHash(std::string_view name) {
  uint64_t h = name.size() * 0x9E3779B97F4A7C15u;
  for (size_t at = 0; at < name.size(); at += kWordBytes) {
    h ^= FoldedWord(name.data() + at, std::min(kWordBytes, name.size() - at));
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDu;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53u;
    h ^= h >> 33;
  }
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
  // The note, the name and its zero byte, and the eight bytes of the end.
  if (bytes_.size() + 1 + name.size() + 1 + kWordBytes > kMostPlace) return false;
  bytes_ += static_cast<char>(note);
  bytes_.append(name);
  bytes_ += '\0';
  return true;
}

void FoldedNames::Index() {
  size_t count = 0;
  for (size_t place = 1; place < bytes_.size();
       place += NameAt(static_cast<uint32_t>(place)).size() + 2) {
    ++count;
  }
  // At most three slots in four taken.
  slots_.assign(count + count / 3 + 1, 0);
  for (size_t place = 1; place < bytes_.size();) {
    const std::string_view name = NameAt(static_cast<uint32_t>(place));
    const uint64_t hash = FoldedHash(name);
    uint64_t& slot = slots_[SlotOf(name, hash)];
    // Of several case twins, the first in byte order stays.
    if (slot == 0 || name < NameAt(static_cast<uint32_t>(slot))) slot = Tag(hash) | place;
    place += name.size() + 2;
  }
  bytes_.append(kWordBytes, '\0');
}

std::string_view FoldedNames::NameAt(uint32_t place) const {
  return std::string_view(bytes_.data() + place);
}

bool FoldedNames::NameIs(uint32_t place, std::string_view name) const {
  // Word by word: a stored name that is shorter differs in the word that
  // holds its zero byte, which, with the eight bytes of the end, lies
  // inside bytes_.
  const char* stored = bytes_.data() + place;
  for (size_t at = 0; at < name.size(); at += kWordBytes) {
    const size_t n = std::min(kWordBytes, name.size() - at);
    if (FoldedWord(stored + at, n) != FoldedWord(name.data() + at, n)) return false;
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

std::optional<FoldedNames::Entry> FoldedNames::Find(std::string_view name) const {
  if (slots_.empty() || name.empty() || name.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  const size_t slot = SlotOf(name, FoldedHash(name));
  const uint64_t held = slots_[slot];
  if (held == 0) return std::nullopt;
  const auto place = static_cast<uint32_t>(held);
  return Entry{NameAt(place), static_cast<uint8_t>(bytes_[place - 1]), slot};
}

}  // namespace zevro
