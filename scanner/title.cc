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

namespace {

ShortString ReadTitleOf(ReadableFile& file) {
  std::array<unsigned char, kTitleReadSize> buf;
  const int64_t n = file.ReadAt(0, buf.data(), buf.size());
  if (n <= 0) return {};
  return ExtractPageTitle(buf.data(), static_cast<size_t>(n));
}

}  // namespace

ShortString ReadPageTitle(CachedFiles& files, std::string_view local_name) {
  const std::unique_ptr<ReadableFile> file = files.Open(local_name);
  return file != nullptr ? ReadTitleOf(*file) : ShortString();
}

std::string_view PageTitles::Title(std::string_view local_name) {
  const std::optional<CachedFiles::Entry> entry = files_.EntryOf(local_name);
  if (!entry) {
    // Not in a listing (asked name by name, or no such entry): read.
    read_ = ReadPageTitle(files_, local_name);
    return read_.view();
  }
  // A new listing may see other files, at other places: nothing is kept.
  if (files_.listings() != listings_) {
    listings_ = files_.listings();
    kept_at_.assign(files_.ids(), kNone);
    kept_.clear();
    oldest_ = 0;
  }
  const size_t id = entry->id;
  if (kept_at_[id] != kNone) return kept_[kept_at_[id]].title.view();
  std::unique_ptr<ReadableFile> file = files_.OpenEntry(*entry);
  ShortString title = file != nullptr ? ReadTitleOf(*file) : ShortString();
  size_t place = kept_.size();
  if (place < kTitleMemoNames) {
    kept_.push_back({id, std::move(title)});
  } else {
    place = oldest_;
    oldest_ = (oldest_ + 1) % kTitleMemoNames;
    kept_at_[kept_[place].id] = kNone;
    kept_[place] = {id, std::move(title)};
  }
  kept_at_[id] = static_cast<uint32_t>(place);
  return kept_[place].title.view();
}

}  // namespace zevro
