#include "scanner/title.h"

#include <array>
#include <memory>

#include "platform/ascii_case.h"

namespace zevro {
namespace {

constexpr std::string_view kTitleTag = "TITLE";

}  // namespace

ShortString ExtractPageTitle(const unsigned char* data, size_t n) {
  ShortString title;
  if (n <= kTitleTailRoom) return title;
  // 1-based positions 1 .. n - 50 are 0-based 0 .. n - 51; the tag needs
  // five bytes after '<', which the 50 bytes of room keep inside.
  for (size_t i = 0; i + kTitleTailRoom < n; ++i) {
    if (data[i] != '<') continue;
    bool tag = true;
    for (size_t k = 0; k < kTitleTag.size(); ++k) {
      if (AsciiUpper(data[i + 1 + k]) != static_cast<unsigned char>(kTitleTag[k])) {
        tag = false;
        break;
      }
    }
    if (!tag) continue;
    // The byte after the tag name (normally '>') is skipped unseen.
    std::string text;
    for (size_t j = i + 2 + kTitleTag.size(); j < n && data[j] != '<'; ++j) {
      unsigned char c = data[j];
      if (c == '\r' || c == '\n') c = ' ';
      if (text.size() < ShortString::kMaxLength) text += static_cast<char>(c);
    }
    title = text;
    break;
  }
  return title;
}

ShortString ReadPageTitle(CachedFiles& files, std::string_view local_name) {
  const std::unique_ptr<ReadableFile> file = files.Open(local_name);
  if (file == nullptr) return {};
  std::array<unsigned char, kTitleReadSize> buf;
  const int64_t n = file->ReadAt(0, buf.data(), buf.size());
  if (n <= 0) return {};
  return ExtractPageTitle(buf.data(), static_cast<size_t>(n));
}

std::string_view PageTitles::Title(std::string_view local_name) {
  // A new listing may see other files: what was read before is forgotten.
  if (files_.listings() != listings_) {
    listings_ = files_.listings();
    places_.clear();
    entries_.clear();
    oldest_ = 0;
  }
  if (const auto found = places_.find(local_name); found != places_.end()) {
    return entries_[found->second].title.view();
  }
  ShortString title = ReadPageTitle(files_, local_name);
  // Reading may have listed the directory for the first time.
  listings_ = files_.listings();
  size_t place = entries_.size();
  if (place < kTitleMemoNames) {
    entries_.push_back({std::string(local_name), std::move(title)});
  } else {
    place = oldest_;
    oldest_ = (oldest_ + 1) % kTitleMemoNames;
    places_.erase(entries_[place].name);
    entries_[place] = {std::string(local_name), std::move(title)};
  }
  places_.emplace(entries_[place].name, place);
  return entries_[place].title.view();
}

}  // namespace zevro
