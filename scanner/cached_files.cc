/*
 * Answers whether the cache directory has an entry of a given name, and opens it, from a listing
 * kept in memory. The first question opens and lists the directory; EnterBlock later renews the
 * listing when ListingRefresh finds it stale. After a failed listing names_ has no value, and each
 * question goes to the directory itself.
 */
#include "scanner/cached_files.h"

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
  // A change at 10 s that is listed at 11 s sets again_at_ to 13 s; listed at 13 s or later, it
  // sets none.
  if (stamp_ && now_() < *stamp_ + kStampSlack) again_at_ = *stamp_ + kStampSlack;
}

bool ListingRefresh::Stale(std::optional<int64_t> stamp) const {
  // Two absent stamps compare equal, so a directory that gives no time is not listed again on that
  // account.
  return stamp != stamp_ || (again_at_ && now_() >= *again_at_);
}

CachedFiles::CachedFiles(Env& env, std::string directory, ListingRefresh refresh)
    : env_(env), directory_(std::move(directory)), refresh_(std::move(refresh)) {}

bool CachedFiles::Exists(std::string_view local_name) {
  if (dir_ == nullptr) List();
  // The listing holds plain DOS file names only, so any other name is not
  // found in it.
  if (names_) return names_->Contains(local_name);
  return IsPlainDosFileName(local_name) && dir_->EntryExists(std::string(local_name));
}

void CachedFiles::EnterBlock() {
  // Listed when first asked.
  if (dir_ != nullptr && refresh_.Stale(dir_->ModificationTime())) List();
}

std::unique_ptr<ReadableFile> CachedFiles::Open(std::string_view local_name) {
  if (dir_ == nullptr) List();
  if (!names_) {
    if (!IsPlainDosFileName(local_name)) return nullptr;
    return dir_->OpenFile(std::string(local_name));
  }
  const std::optional<size_t> entry = names_->IndexOf(local_name);
  return entry ? OpenEntry(*entry) : nullptr;
}

std::optional<size_t> CachedFiles::EntryOf(std::string_view local_name) {
  if (dir_ == nullptr) List();
  if (!names_) return std::nullopt;
  return names_->IndexOf(local_name);
}

std::unique_ptr<ReadableFile> CachedFiles::OpenEntry(size_t entry) {
  return dir_->OpenFile(names_->NameAt(entry), kinds_[entry]);
}

void CachedFiles::List() {
  if (dir_ == nullptr) dir_ = env_.OpenDirectory(directory_);
  // Counted even when the listing fails, since the places given out before end here too.
  ++listings_;
  const std::optional<int64_t> stamp = dir_->ModificationTime();
  std::optional<std::vector<DirectoryEntry>> entries = dir_->List();
  names_.reset();
  kinds_.clear();
  if (entries) {
    // A name that is no plain DOS file name can never be asked for.
    std::vector<std::string> names;
    // Names and kinds skip the same entries, so that one place serves both in OpenEntry.
    for (DirectoryEntry& entry : *entries) {
      if (!IsPlainDosFileName(entry.name)) continue;
      names.push_back(std::move(entry.name));
      kinds_.push_back(entry.kind);
    }
    names_.emplace(std::move(names));
  }
  refresh_.Listed(stamp);
}

}  // namespace zevro
