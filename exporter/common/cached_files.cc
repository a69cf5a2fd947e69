#include "exporter/common/cached_files.h"

#include <algorithm>
#include <utility>

#include "platform/file_size.h"
#include "shared/program_files.h"

namespace zevro::exporter {
namespace {

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

uint64_t FoldedHash(std::string_view name) {
  uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (const char c : name)
    hash = (hash ^ static_cast<unsigned char>(Folded(c))) * 1099511628211ULL;
  return hash;
}

// The order of names without regard to case, and of case twins by their
// bytes.
bool FoldedBefore(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(Folded(a[i]));
    const unsigned char y = static_cast<unsigned char>(Folded(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

bool FoldedEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

}  // namespace

CachedFiles::CachedFiles(Env& env, std::string directory)
    : env_(env), directory_(std::move(directory)) {}

std::string_view CachedFiles::NameAt(uint32_t place) const {
  return std::string_view(names_.data() + place);
}

void CachedFiles::Load() {
  loaded_ = true;
  // Counted first, so that the names take no more room than they need.
  size_t count = 0;
  size_t bytes = 0;
  if (!env_.ForEachName(directory_, [&](std::string_view name) {
        ++count;
        bytes += name.size() + 1;
      })) {
    return;
  }
  names_.reserve(bytes);
  std::vector<uint32_t> places;
  places.reserve(count);
  listed_ = env_.ForEachName(directory_, [&](std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos ||
        names_.size() + name.size() + 1 > UINT32_MAX) {
      return;
    }
    places.push_back(static_cast<uint32_t>(names_.size()));
    names_.append(name);
    names_ += '\0';
  });
  if (!listed_) return;
  // In name order, so that the first of several case twins takes the slot.
  std::sort(places.begin(), places.end(),
            [this](uint32_t a, uint32_t b) { return FoldedBefore(NameAt(a), NameAt(b)); });
  size_t size = 16;
  while (size < places.size() + places.size() / 2) size *= 2;
  table_.assign(size, 0);
  for (const uint32_t place : places) {
    const std::string_view name = NameAt(place);
    size_t slot = FoldedHash(name) & (size - 1);
    while (table_[slot] != 0 && !FoldedEqual(NameAt(table_[slot] - 1), name)) {
      slot = (slot + 1) & (size - 1);
    }
    if (table_[slot] == 0) table_[slot] = place + 1;
  }
}

std::optional<std::string_view> CachedFiles::Match(std::string_view name) const {
  if (table_.empty() || name.empty()) return std::nullopt;
  const size_t mask = table_.size() - 1;
  for (size_t slot = FoldedHash(name) & mask; table_[slot] != 0; slot = (slot + 1) & mask) {
    const std::string_view entry = NameAt(table_[slot] - 1);
    if (FoldedEqual(entry, name)) return entry;
  }
  return std::nullopt;
}

CachedFile CachedFiles::Find(std::string_view local_name) {
  CachedFile file;
  if (!IsPlainDosFileName(local_name)) return file;
  if (!loaded_) Load();
  if (listed_) {
    const std::optional<std::string_view> found = Match(local_name);
    if (!found) return file;
    file.path = directory_ + "/" + std::string(*found);
  } else {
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
