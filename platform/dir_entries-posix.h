// The entries of an open directory (for platform/*-posix.cc only).
#ifndef ZEVRO_PLATFORM_DIR_ENTRIES_POSIX_H_
#define ZEVRO_PLATFORM_DIR_ENTRIES_POSIX_H_

#include <dirent.h>

#include <functional>

namespace zevro {

// Hands every entry of the open directory `directory` but "." and ".." to
// `take`, in the order the system lists them; false when it cannot be read
// whole, errno then telling why.
bool ForEachEntryOf(int directory, const std::function<void(const struct dirent&)>& take);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_DIR_ENTRIES_POSIX_H_
