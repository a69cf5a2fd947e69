// The full path of the running executable, as the platform reports it.
#ifndef ZEVRO_PLATFORM_MODULE_PATH_H_
#define ZEVRO_PLATFORM_MODULE_PATH_H_

#include <string>

namespace zevro {

// The path of the running executable, whole. Started through a link in a
// per-user program directory (the user's own directory of mode 0700 with
// the launchers' marker file, where the link leads to the running file),
// it is that link's path as the kernel recorded it when the program was
// started (AT_EXECFN), made absolute but not resolved, so that the user's
// directory is the program directory. Otherwise it is the resolved path,
// read from /proc/self/exe; where that cannot be read (no /proc, as in a
// chroot or a small container), it is the AT_EXECFN name made absolute
// against the directory the process started in and resolved. The empty
// text when no way works.
std::string ModuleFileName();

// Where the running executable itself lies: the resolved path as above,
// also when it was started through a link in a per-user program directory
// (where the files installed with it are found, not the user's).
std::string ResolvedModuleFileName();

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_MODULE_PATH_H_
