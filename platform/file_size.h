// The size of a file, as the file system records it.
#ifndef ZEVRO_PLATFORM_FILE_SIZE_H_
#define ZEVRO_PLATFORM_FILE_SIZE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "platform/env.h"

namespace zevro {

// The size in bytes of the regular file at `path`, or nullopt when no
// regular file is there. With Links::kNoFollow a symbolic link as the last
// component is no regular file.
std::optional<uint64_t> RegularFileSize(const std::string& path, Links links);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_FILE_SIZE_H_
