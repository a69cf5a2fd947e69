#include "scanner/cached_files.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/ascii_case.h"
#include "shared/program_files.h"

namespace zevro {
namespace {

// Names of at most this many bytes are kept in a slot.
constexpr size_t kSlotNameBytes = 15;

}  // namespace

// A name as a key: its length in the first byte, its folded bytes after
// it, zeros behind. An empty slot is all zeros (no name is empty).
struct FoldedNameSet::Slot {
  uint64_t low = 0;
  uint64_t high = 0;
  bool empty() const { return low == 0 && high == 0; }
  bool operator==(const Slot&) const = default;
};

FoldedNameSet::FoldedNameSet(const std::vector<std::string>& names) {
  size_t size = 16;
  while (size < names.size() + names.size() / 2) size *= 2;
  slots_.resize(size);
  for (const std::string& name : names) {
    // A name that is no plain DOS file name can never be asked for.
    if (!IsPlainDosFileName(name)) continue;
    Slot key;
    if (!MakeKey(name, &key)) {
      if (!name.empty()) long_names_.push_back(AsciiLowered(name));
      continue;
    }
    size_t slot = Hash(key) & (slots_.size() - 1);
    while (!slots_[slot].empty() && !(slots_[slot] == key)) slot = (slot + 1) & (slots_.size() - 1);
    slots_[slot] = key;
  }
  std::sort(long_names_.begin(), long_names_.end());
}

FoldedNameSet::~FoldedNameSet() = default;

bool FoldedNameSet::Contains(std::string_view name) const {
  Slot key;
  if (!MakeKey(name, &key)) {
    return !name.empty() &&
           std::binary_search(long_names_.begin(), long_names_.end(), AsciiLowered(name));
  }
  for (size_t slot = Hash(key) & (slots_.size() - 1); !slots_[slot].empty();
       slot = (slot + 1) & (slots_.size() - 1)) {
    if (slots_[slot] == key) return true;
  }
  return false;
}

size_t FoldedNameSet::Hash(const Slot& key) {
  uint64_t h = key.low * 0x9E3779B97F4A7C15u ^ key.high * 0xC2B2AE3D27D4EB4Fu;
  return static_cast<size_t>(h ^ (h >> 31));
}

// The bytes of `word` with the ASCII capitals A to Z made small, eight at a
// time: a byte's top bit marks it as a capital, and its 0x20 bit is set.
static uint64_t FoldAsciiCapitals(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kTops = 0x8080808080808080u;
  const uint64_t low7 = word & ~kTops;
  const uint64_t from_a = low7 + (0x80 - 'A') * kOnes;      // top bit: at least 'A'
  const uint64_t past_z = low7 + (0x80 - 'Z' - 1) * kOnes;  // top bit: beyond 'Z'
  const uint64_t capitals = from_a & ~past_z & ~word & kTops;
  return word | (capitals >> 2);
}

bool FoldedNameSet::MakeKey(std::string_view name, Slot* key) {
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

CachedFiles::CachedFiles(Env& env, std::string directory, Clock now)
    : env_(env), directory_(std::move(directory)), now_(std::move(now)) {}

int64_t CachedFiles::SystemNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool CachedFiles::Exists(std::string_view local_name) {
  if (!listed_) List();
  // The listing holds plain DOS file names only, so any other name is not
  // found in it.
  if (names_ != nullptr) return names_->Contains(local_name);
  return IsPlainDosFileName(local_name) &&
         env_.EntryExists(directory_ + "/" + std::string(local_name));
}

void CachedFiles::NoteBlockRead(uint64_t offset) {
  std::optional<int64_t> stamp = env_.ModificationTime(directory_);
  std::lock_guard<std::mutex> lock(notes_mutex_);
  notes_.push_back({offset, stamp});
}

void CachedFiles::EnterBlock(uint64_t offset) {
  std::optional<std::optional<int64_t>> noted;
  {
    std::lock_guard<std::mutex> lock(notes_mutex_);
    for (; !notes_.empty() && notes_.front().offset <= offset; notes_.pop_front()) {
      if (notes_.front().offset == offset) noted = notes_.front().stamp;
    }
  }
  if (!listed_) return;  // listed when first asked
  const std::optional<int64_t> stamp = noted ? *noted : env_.ModificationTime(directory_);
  if (stamp != stamp_ || (list_again_at_ && now_() >= *list_again_at_)) List();
}

void CachedFiles::List() {
  listed_ = true;
  // The time first: a change while the names are read shows as a new time
  // at the next Refresh.
  stamp_ = env_.ModificationTime(directory_);
  std::optional<std::vector<std::string>> names = env_.ListDirectory(directory_);
  names_ = names ? std::make_unique<FoldedNameSet>(*names) : nullptr;
  list_again_at_.reset();
  if (stamp_ && now_() < *stamp_ + kStampSlack) list_again_at_ = *stamp_ + kStampSlack;
}

}  // namespace zevro
