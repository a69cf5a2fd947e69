// Whether a file may be run: the platform's test for a program to start.
#ifndef ZEVRO_PLATFORM_RUNNABLE_FILE_H_
#define ZEVRO_PLATFORM_RUNNABLE_FILE_H_

#include <string>

namespace zevro {

// True when `path` names a regular file (a link is followed) that the user
// may execute. False for the empty path, a directory, a missing file or one
// without execute permission for the user.
bool IsRunnableFile(const std::string& path);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_RUNNABLE_FILE_H_
