// Where a path leads on disk, every symbolic link and "." and ".." resolved
// by the system, so that two spellings of one place compare equal.
#ifndef ZEVRO_PLATFORM_REAL_PATH_H_
#define ZEVRO_PLATFORM_REAL_PATH_H_

#include <optional>
#include <string>

namespace zevro {

// The absolute path of what `path` names, with no link, "." or ".." left in
// it; nullopt when it names nothing (a missing entry, a dangling link).
std::optional<std::string> RealPath(const std::string& path);

// The directory that holds the last component of `path` ("." for a bare
// name, "/" for a name in the root).
std::string ParentOf(const std::string& path);

// The last component of `path`.
std::string LastComponent(const std::string& path);

// Where something made under the name `path` would lie: its real path when
// it names something, else the real path of its directory followed by the
// name; for a link to something missing, where the link's text leads (as
// the system would make it there). nullopt when the directory is missing,
// or the last component is empty, "." or "..". Meant for checks made before
// anything is opened: what is then opened is found by the system.
std::optional<std::string> PlannedPath(const std::string& path);

// True when the real path `path` is `directory` (a real path too) or lies
// below it.
bool IsAtOrBelow(const std::string& path, const std::string& directory);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_REAL_PATH_H_
