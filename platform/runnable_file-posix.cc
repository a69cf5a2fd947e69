/*
 * Checks the file type before permission, since directories can carry execute bits too.
 */
#include "platform/runnable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zevro {

bool IsRunnableFile(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // AT_EACCESS tests the effective IDs, as exec does, not the real ones.
  return ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

}  // namespace zevro
