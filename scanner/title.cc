#include "scanner/title.h"

#include <array>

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

ShortString ReadPageTitle(Env& env, const std::string& cache_directory,
                          const ShortString& local_name) {
  std::string path = cache_directory + "/" + local_name.str();
  auto file = env.Open(path, OpenMode::kReadWrite, Links::kNoFollow);
  if (file == nullptr) file = env.Open(path, OpenMode::kReadOnly, Links::kNoFollow);
  if (file == nullptr) return {};
  std::array<unsigned char, kTitleReadSize> buf;
  int64_t n = file->ReadAt(0, buf.data(), buf.size());
  if (n <= 0) return {};
  return ExtractPageTitle(buf.data(), static_cast<size_t>(n));
}

}  // namespace zevro
