// A file written under a temporary name of the run
// (platform/temporary_files.h) in an open directory and renamed onto its
// name there when whole (for platform/*-posix.cc only).
#ifndef ZEVRO_PLATFORM_PENDING_FILE_POSIX_H_
#define ZEVRO_PLATFORM_PENDING_FILE_POSIX_H_

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/descriptor-posix.h"
#include "platform/temporary_files.h"

namespace zevro {

class PendingFile {
 public:
  // Begins a temporary file in `directory` (kept open by the object) with
  // the permission bits `mode` (less the umask); nullptr when it cannot be
  // made. The temporary files of dead runs there are removed first when
  // `tidy` is set.
  static std::unique_ptr<PendingFile> Begin(Descriptor directory, mode_t mode, bool tidy);
  // Removes the temporary file unless it was put in place.
  ~PendingFile() { Abandon(); }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  int directory() const { return directory_.get(); }
  bool Append(std::string_view bytes);
  // Closes the file, gives it the permission bits `mode` when given, and
  // renames it onto `name`. False when this or any earlier step failed (the
  // temporary file is then removed).
  bool Commit(const std::string& name, std::optional<mode_t> mode = std::nullopt);
  void Abandon();

 private:
  PendingFile(Descriptor directory, std::string temporary)
      : directory_(std::move(directory)),
        temporary_(std::move(temporary)),
        guard_(directory_.get(), temporary_) {}

  Descriptor directory_;
  std::string temporary_;
  TemporaryGuard guard_;  // made before the file, so that no moment goes unguarded
  Descriptor fd_;
  bool failed_ = false;
  bool committed_ = false;
};

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_PENDING_FILE_POSIX_H_
