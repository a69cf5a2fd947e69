#include "scanner/cached_files.h"

#include <algorithm>
#include <chrono>

#include "shared/program_files.h"

namespace zevro {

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
  // at the next EnterBlock.
  stamp_ = env_.ModificationTime(directory_);
  std::optional<std::vector<std::string>> names = env_.ListDirectory(directory_);
  names_.reset();
  if (names) {
    // A name that is no plain DOS file name can never be asked for.
    std::erase_if(*names, [](const std::string& name) { return !IsPlainDosFileName(name); });
    names_ = std::make_unique<FoldedNames>(std::move(*names));
  }
  list_again_at_.reset();
  if (stamp_ && now_() < *stamp_ + kStampSlack) list_again_at_ = *stamp_ + kStampSlack;
}

}  // namespace zevro
