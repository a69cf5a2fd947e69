#include "exporter/mirror/mirror_contents.h"

#include <algorithm>

namespace zevro::exporter {
namespace {

constexpr size_t kMaxComponents = 64;
constexpr size_t kMaxPath = 4096;
constexpr size_t kReadPiece = 64 * 1024;

}  // namespace

bool PathBefore(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    if (a[i] == '/') return true;
    if (b[i] == '/') return false;
    return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  return a.size() < b.size();
}

bool IsListablePath(std::string_view path) {
  if (path.empty() || path.size() > kMaxPath) return false;
  size_t components = 0;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos ||
        ++components > kMaxComponents) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

std::vector<std::string> PathComponents(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

MarkerLines::MarkerLines(ReadableFile* file) : file_(file), ended_(file == nullptr) {
  if (file_ == nullptr) return;
  const std::optional<std::string> first = Line();
  if (!first || *first != kMarkerFirstLine) {
    valid_ = false;
    ended_ = true;
  }
}

std::optional<std::string> MarkerLines::Line() {
  for (;;) {
    const size_t end = buffer_.find('\n', at_);
    if (end != std::string::npos) {
      std::string line = buffer_.substr(at_, end - at_);
      at_ = end + 1;
      return line;
    }
    if (buffer_.size() - at_ > kMaxPath) break;
    buffer_.erase(0, at_);
    at_ = 0;
    const size_t had = buffer_.size();
    buffer_.resize(had + kReadPiece);
    const int64_t n = file_->ReadAt(offset_, buffer_.data() + had, kReadPiece);
    buffer_.resize(had + static_cast<size_t>(std::max<int64_t>(n, 0)));
    if (n < 0) break;
    if (n == 0) {
      if (buffer_.empty()) return std::nullopt;  // the end, after a whole line
      break;                                     // a last line without its end
    }
    offset_ += static_cast<uint64_t>(n);
  }
  valid_ = false;
  ended_ = true;
  return std::nullopt;
}

std::optional<std::string> MarkerLines::Next() {
  if (ended_) return std::nullopt;
  std::optional<std::string> line = Line();
  if (!line) {
    ended_ = true;
    return std::nullopt;
  }
  if (!IsListablePath(*line) || (!last_.empty() && !PathBefore(last_, *line))) {
    valid_ = false;
    ended_ = true;
    return std::nullopt;
  }
  last_ = *line;
  return line;
}

ContentsCheck::ContentsCheck(MarkerLines& marker) : marker_(marker), next_(marker_.Next()) {}

ContentsCheck::Verdict ContentsCheck::Visit(const std::string& path) {
  // Listed files before this entry are not there (or lie in a folder that
  // was not entered): passed.
  while (next_ && PathBefore(*next_, path)) next_ = marker_.Next();
  if (!marker_.valid() || !next_) return Verdict::kForeign;
  if (*next_ == path) return Verdict::kListed;
  if (next_->size() > path.size() && next_->starts_with(path) && (*next_)[path.size()] == '/') {
    return Verdict::kFolder;
  }
  return Verdict::kForeign;
}

bool ContentsCheck::Finish() {
  while (next_) next_ = marker_.Next();
  return marker_.valid();
}

void MergeLists(
    MarkerLines& old_paths, const PathList& new_paths,
    const std::function<void(const std::string& path, ListedIn where, size_t id)>& take) {
  std::optional<std::string> old = old_paths.Next();
  new_paths([&](size_t id, const std::string& path) {
    while (old && PathBefore(*old, path)) {
      take(*old, ListedIn::kOld, kNoId);
      old = old_paths.Next();
    }
    if (old && *old == path) {
      take(path, ListedIn::kBoth, id);
      old = old_paths.Next();
    } else {
      take(path, ListedIn::kNew, id);
    }
  });
  for (; old; old = old_paths.Next()) take(*old, ListedIn::kOld, kNoId);
}

}  // namespace zevro::exporter
