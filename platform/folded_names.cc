#include "platform/folded_names.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii_case.h"

namespace zevro {
namespace {

// Names of at most this many bytes are kept in a slot.
constexpr size_t kSlotNameBytes = 15;

// The bytes of `word` with the ASCII capitals A to Z made small, eight at a
// time: a byte's top bit marks it as a capital, and its 0x20 bit is set.
uint64_t FoldAsciiCapitals(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kTops = 0x8080808080808080u;
  const uint64_t low7 = word & ~kTops;
  const uint64_t from_a = low7 + (0x80 - 'A') * kOnes;      // top bit: at least 'A'
  const uint64_t past_z = low7 + (0x80 - 'Z' - 1) * kOnes;  // top bit: beyond 'Z'
  const uint64_t capitals = from_a & ~past_z & ~word & kTops;
  return word | (capitals >> 2);
}

bool FoldedLess(const std::pair<std::string, uint32_t>& a, const std::string& b) {
  return a.first < b;
}

}  // namespace

FoldedNames::FoldedNames(std::vector<std::string> names) : names_(std::move(names)) {
  size_t size = 16;
  while (size < names_.size() + names_.size() / 2) size *= 2;
  slots_.resize(size);
  slot_names_.resize(size);
  for (uint32_t i = 0; i < names_.size(); ++i) {
    const std::string& name = names_[i];
    Slot key;
    if (!MakeKey(name, &key)) {
      if (!name.empty()) long_names_.emplace_back(AsciiLowered(name), i);
      continue;
    }
    size_t slot = Hash(key) & (slots_.size() - 1);
    while (!slots_[slot].empty() && !(slots_[slot] == key)) slot = (slot + 1) & (slots_.size() - 1);
    // Of several case twins, the first in byte order stays.
    if (slots_[slot].empty() || name < names_[slot_names_[slot]]) {
      slots_[slot] = key;
      slot_names_[slot] = i;
    }
  }
  // Case twins in byte order of their names, the first of them first.
  std::sort(long_names_.begin(), long_names_.end(), [this](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : names_[a.second] < names_[b.second];
  });
}

const std::string* FoldedNames::Find(std::string_view name) const {
  Slot key;
  if (!MakeKey(name, &key)) return FindLong(name);
  const size_t slot = SlotOf(key);
  return slot == kNoSlot ? nullptr : &names_[slot_names_[slot]];
}

std::optional<size_t> FoldedNames::IndexOf(std::string_view name) const {
  const std::string* found = Find(name);
  if (found == nullptr) return std::nullopt;
  return static_cast<size_t>(found - names_.data());
}

bool FoldedNames::Contains(std::string_view name) const {
  Slot key;
  if (!MakeKey(name, &key)) return FindLong(name) != nullptr;
  return SlotOf(key) != kNoSlot;
}

size_t FoldedNames::SlotOf(const Slot& key) const {
  for (size_t slot = Hash(key) & (slots_.size() - 1); !slots_[slot].empty();
       slot = (slot + 1) & (slots_.size() - 1)) {
    if (slots_[slot] == key) return slot;
  }
  return kNoSlot;
}

const std::string* FoldedNames::FindLong(std::string_view name) const {
  if (name.empty()) return nullptr;
  const std::string folded = AsciiLowered(name);
  auto found = std::lower_bound(long_names_.begin(), long_names_.end(), folded, FoldedLess);
  if (found == long_names_.end() || found->first != folded) return nullptr;
  return &names_[found->second];
}

size_t FoldedNames::Hash(const Slot& key) {
  // Every byte of the key moves the low bits, which pick the slot (the
  // finishing steps of MurmurHash3).
  uint64_t h = key.low ^ (key.high * 0xC2B2AE3D27D4EB4Fu);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDu;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53u;
  return static_cast<size_t>(h ^ (h >> 33));
}

bool FoldedNames::MakeKey(std::string_view name, Slot* key) {
  if (name.empty() || name.size() > kSlotNameBytes) return false;
  unsigned char bytes[16] = {};
  bytes[0] = static_cast<unsigned char>(name.size());
  std::memcpy(bytes + 1, name.data(), name.size());
  std::memcpy(&key->low, bytes, 8);
  std::memcpy(&key->high, bytes + 8, 8);
  // The length byte is below 'A' and stays as it is.
  key->low = FoldAsciiCapitals(key->low);
  key->high = FoldAsciiCapitals(key->high);
  return true;
}

}  // namespace zevro
