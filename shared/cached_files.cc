#include "shared/cached_files.h"

#include <chrono>
#include <utility>

#include "shared/program_files.h"

namespace zevro {

int64_t ListingRefresh::SystemNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void ListingRefresh::Listed(std::optional<int64_t> stamp) {
  stamp_ = stamp;
  again_at_.reset();
  if (stamp_ && now_() < *stamp_ + kStampSlack) again_at_ = *stamp_ + kStampSlack;
}

bool ListingRefresh::Stale(std::optional<int64_t> stamp) const {
  return stamp != stamp_ || (again_at_ && now_() >= *again_at_);
}

CachedFiles::CachedFiles(Env& env, std::string directory, std::optional<ListingRefresh> refresh)
    : env_(env), directory_(std::move(directory)), refresh_(std::move(refresh)) {}

bool CachedFiles::Exists(std::string_view local_name) {
  if (dir_ == nullptr) List();
  // The listing holds plain DOS file names only, so any other name is not
  // found in it.
  if (names_) return names_->Contains(local_name);
  return IsPlainDosFileName(local_name) && dir_->EntryExists(std::string(local_name));
}

std::optional<std::string_view> CachedFiles::Find(std::string_view local_name) {
  if (dir_ == nullptr) List();
  if (names_) {
    const std::optional<FoldedNames::Entry> found = names_->Find(local_name);
    if (!found) return std::nullopt;
    return found->name;
  }
  if (!IsPlainDosFileName(local_name) || !dir_->EntryExists(std::string(local_name))) {
    return std::nullopt;
  }
  return local_name;
}

void CachedFiles::Refresh() {
  // Listed when first asked.
  if (dir_ != nullptr && refresh_ && refresh_->Stale(dir_->ModificationTime())) List();
}

std::unique_ptr<ReadableFile> CachedFiles::Open(std::string_view local_name) {
  if (dir_ == nullptr) List();
  if (!names_) {
    if (!IsPlainDosFileName(local_name)) return nullptr;
    return dir_->OpenFile(std::string(local_name));
  }
  const std::optional<Entry> entry = EntryOf(local_name);
  return entry ? OpenEntry(*entry) : nullptr;
}

std::optional<CachedFiles::Entry> CachedFiles::EntryOf(std::string_view local_name) {
  if (dir_ == nullptr) List();
  if (!names_) return std::nullopt;
  const std::optional<FoldedNames::Entry> found = names_->Find(local_name);
  if (!found) return std::nullopt;
  return Entry{found->name, static_cast<EntryKind>(found->note), found->id};
}

std::unique_ptr<ReadableFile> CachedFiles::OpenEntry(const Entry& entry) {
  return dir_->OpenFile(std::string(entry.name), entry.kind);
}

void CachedFiles::List() {
  if (dir_ == nullptr) dir_ = env_.OpenDirectory(directory_);
  ++listings_;
  std::optional<int64_t> stamp;
  if (refresh_) stamp = dir_->ModificationTime();
  names_.emplace();
  // A name that is no plain DOS file name can never be asked for. A
  // listing that cannot be read, or held, leaves the names to be asked for
  // one by one.
  bool held = true;
  const bool listed = dir_->ForEachEntry([&](std::string_view name, EntryKind kind) {
    if (held && IsPlainDosFileName(name)) held = names_->Add(name, static_cast<uint8_t>(kind));
  });
  if (listed && held) {
    names_->Index();
  } else {
    names_.reset();
  }
  if (refresh_) refresh_->Listed(stamp);
}

}  // namespace zevro
