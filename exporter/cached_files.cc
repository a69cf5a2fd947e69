#include "exporter/cached_files.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/file_size.h"
#include "shared/program_files.h"

namespace zevro::exporter {

namespace {

constexpr uint64_t kEachByte = 0x0101010101010101;
constexpr uint64_t kHighBits = 0x8080808080808080;
constexpr uint64_t kHashMultiplier = 0x9E3779B97F4A7C15;

// The eight bytes of `word` with the ASCII capitals made small, as
// AsciiLower does byte by byte: a byte's low seven bits pushed over the
// high bit from 'A' on and from past 'Z' on tell the capitals.
uint64_t LowerEight(uint64_t word) {
  const uint64_t low7 = word & ~kHighBits;
  const uint64_t from_a = low7 + kEachByte * (0x80 - 'A');
  const uint64_t past_z = low7 + kEachByte * (0x7F - 'Z');
  const uint64_t capitals = from_a & ~past_z & ~word & kHighBits;
  return word | capitals >> 2;  // 0x80 >> 2 is the 0x20 between the cases
}

// Folds `name` into `folded` (room for its size and eight) eight bytes at
// a time, and returns a hash of the folded bytes. A name of eight bytes or
// more ends with the eight bytes up to its end, overlapping those before.
uint64_t FoldAndHash(std::string_view name, char* folded) {
  const size_t n = name.size();
  uint64_t hash = n * kHashMultiplier;
  auto take = [&](size_t at, uint64_t word) {
    word = LowerEight(word);
    std::memcpy(folded + at, &word, 8);
    hash = (hash ^ word) * kHashMultiplier;
    hash ^= hash >> 29;
  };
  if (n < 8) {
    uint64_t word = 0;
    for (size_t i = 0; i < n; ++i) word |= uint64_t{static_cast<unsigned char>(name[i])} << 8 * i;
    take(0, word);
    return hash;
  }
  uint64_t word;
  for (size_t at = 0; at + 8 < n; at += 8) {
    std::memcpy(&word, name.data() + at, 8);
    take(at, word);
  }
  std::memcpy(&word, name.data() + n - 8, 8);
  take(n - 8, word);
  return hash;
}

}  // namespace

uint64_t CachedFiles::HashOf(std::string_view folded) {
  std::string scratch(folded.size() + 8, '\0');
  return FoldAndHash(folded, scratch.data());
}

CachedFiles::CachedFiles(Env& env, std::string directory)
    : env_(env), directory_(std::move(directory)) {}

void CachedFiles::Load() {
  loaded_ = true;
  std::optional<std::vector<std::string>> names = env_.ListDirectory(directory_);
  if (!names) return;
  listed_ = true;
  for (std::string& name : *names) {
    std::string folded = AsciiLowered(name);
    const bool plain = IsPlainDosFileName(name);
    by_folded_name_.emplace(std::move(folded), Entry{std::move(name), plain});
  }
}

CachedFile CachedFiles::Find(std::string_view local_name) {
  CachedFile file;
  if (!loaded_) Load();
  if (listed_) {
    // Whether a name is a plain DOS file name depends on no letter's case,
    // so the entry it folds to tells it.
    if (folded_.size() < local_name.size() + 8) folded_.resize(local_name.size() + 8);
    const uint64_t hash = FoldAndHash(local_name, folded_.data());
    auto found =
        by_folded_name_.find(FoldedName{std::string_view(folded_.data(), local_name.size()), hash});
    if (found == by_folded_name_.end() || !found->second.plain) return file;
    file.path = directory_ + "/" + found->second.name;
  } else {
    if (!IsPlainDosFileName(local_name)) return file;
    file.path = directory_ + "/" + std::string(local_name);
    if (!env_.EntryExists(file.path)) {
      file.path.clear();
      return file;
    }
  }
  file.exists = true;
  file.size = RegularFileSize(file.path, Links::kNoFollow);
  return file;
}

}  // namespace zevro::exporter
