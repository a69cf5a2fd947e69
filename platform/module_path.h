// The full path of the running executable, as the platform reports it.
#ifndef ZEVRO_PLATFORM_MODULE_PATH_H_
#define ZEVRO_PLATFORM_MODULE_PATH_H_

#include <string>

namespace zevro {

// The resolved path of the running executable, whole. It is read from
// /proc/self/exe; where that cannot be read (no /proc, as in a chroot or a
// small container), it is the file name that the kernel recorded when the
// program was started (AT_EXECFN), made absolute against the directory the
// process started in and resolved. The empty text when neither way works.
std::string ModuleFileName();

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_MODULE_PATH_H_
