/*
 * Resolves paths through the system's realpath and works out where an entry not yet made would
 * lie. PlannedPath asks RealPath first and, when that fails, follows dangling links by hand until
 * the path resolves or just its last name is missing. IsAtOrBelow compares text alone, so both its
 * paths must be resolved beforehand.
 */
#include "platform/real_path.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace zevro {
namespace {

constexpr int kMaxLinks = 40;  // the system's own limit (ELOOP)

}  // namespace

std::optional<std::string> RealPath(const std::string& path) {
  // c_str() would end at an embedded NUL, and a different, shorter path would be resolved.
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string result = real;
  std::free(real);
  return result;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> PlannedPath(const std::string& given) {
  std::string path = given;
  // A link to a missing file leads where its text says; as many links as
  // the system itself would follow.
  for (int links = 0; links <= kMaxLinks; ++links) {
    if (std::optional<std::string> real = RealPath(path)) return real;
    struct stat st;
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    // realpath failed but the entry is there, so a link here leads to something missing: "/a/l"
    // with the text "b/c" becomes "/a/b/c" for the next round.
    if (::lstat(path.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) return std::nullopt;
      char target[PATH_MAX];
      const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
      // readlink cuts long text without an error, so a full buffer counts as a failure.
      if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return std::nullopt;
      const std::string text(target, static_cast<size_t>(n));
      path = text.starts_with('/') ? text : ParentOf(path) + "/" + text;
      continue;
    }
    if (errno != ENOENT) return std::nullopt;
    const std::string name = LastComponent(path);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    const std::optional<std::string> directory = RealPath(ParentOf(path));
    if (!directory) return std::nullopt;
    // The root adds no text of its own, else "/" and "x" would give "//x".
    return (*directory == "/" ? "" : *directory) + "/" + name;
  }
  return std::nullopt;
}

bool IsAtOrBelow(const std::string& path, const std::string& directory) {
  if (directory == "/") return path.starts_with('/');
  // The '/' check keeps "/a/bc" from counting as below "/a/b".
  return path == directory || (path.size() > directory.size() && path.starts_with(directory) &&
                               path[directory.size()] == '/');
}

}  // namespace zevro
