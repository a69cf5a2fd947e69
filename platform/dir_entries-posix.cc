#include "platform/dir_entries-posix.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string_view>

namespace zevro {

bool ForEachEntryOf(int directory, const std::function<void(const struct dirent&)>& take) {
  // A descriptor of its own: closedir closes it, and the offset of
  // `directory` stays where it was.
  const int listed = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return false;
  DIR* dir = ::fdopendir(listed);
  if (dir == nullptr) {
    const int error = errno;
    ::close(listed);
    errno = error;
    return false;
  }
  // readdir tells the end and a failure apart only by errno: a listing cut
  // short by a bad place on the disk is a failure, not the whole directory.
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") take(*entry);
  }
  const int error = errno;
  ::closedir(dir);
  errno = error;
  return error == 0;
}

}  // namespace zevro
