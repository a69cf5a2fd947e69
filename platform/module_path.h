// The full path of the running executable, as the platform reports it.
#ifndef ZEVRO_PLATFORM_MODULE_PATH_H_
#define ZEVRO_PLATFORM_MODULE_PATH_H_

#include <string>

namespace zevro {

// The resolved path of the running executable (/proc/self/exe), whole; the
// empty text when it cannot be read.
std::string ModuleFileName();

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_MODULE_PATH_H_
