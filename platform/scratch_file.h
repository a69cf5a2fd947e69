// A file for a program's own intermediate bytes, too many to hold in memory
// or to be read again from where they came: of mode 0600 and without a name
// in any directory (or, where the file system cannot make a file without
// one, with a temporary name that is removed at once), so that it goes with
// the process however the process ends, and nobody else can open it.
#ifndef ZEVRO_PLATFORM_SCRATCH_FILE_H_
#define ZEVRO_PLATFORM_SCRATCH_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zevro {

class ScratchFile {
 public:
  virtual ~ScratchFile() = default;
  // Appends bytes at the end (buffered). False once a write has failed.
  virtual bool Append(std::string_view bytes) = 0;
  // The bytes appended so far.
  virtual uint64_t Size() const = 0;
  // Reads up to `n` bytes from `offset` into `buffer` (what is buffered is
  // written first); the count read, or -1 when a read or write failed.
  virtual int64_t ReadAt(uint64_t offset, void* buffer, size_t n) = 0;
  // Empties the file for another use. False when that fails.
  virtual bool Clear() = 0;
};

// A scratch file in the directory `directory`, or with the empty text in
// $TMPDIR, else /tmp. nullptr when it cannot be made.
std::unique_ptr<ScratchFile> OpenScratchFile(const std::string& directory);

// The same in the open directory `directory`; -1 for $TMPDIR, else /tmp.
std::unique_ptr<ScratchFile> OpenScratchFile(int directory);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_SCRATCH_FILE_H_
