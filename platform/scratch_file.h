// A private file for bytes that a run must read again: of mode 0600 and
// without a name (or, where the file system cannot make a file without one,
// with a temporary name that is removed at once), so that it is gone when
// the run ends, whatever ends it.
#ifndef ZEVRO_PLATFORM_SCRATCH_FILE_H_
#define ZEVRO_PLATFORM_SCRATCH_FILE_H_

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/env.h"

namespace zevro {

class ScratchFile : public ReadableFile {
 public:
  // Made in the open directory `directory`, or with -1 in $TMPDIR, else
  // /tmp; nullptr when it cannot be made.
  static std::unique_ptr<ScratchFile> Make(int directory);

  // Appends bytes. False once anything has failed.
  virtual bool Append(std::string_view bytes) = 0;
  // Empties the file for another use. False when that fails.
  virtual bool Clear() = 0;
};

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_SCRATCH_FILE_H_
