// The busy marker "zevro.pro": an empty file in the program directory whose
// presence means that a scan is running. The front end creates it before it
// starts the scanner; the scanner deletes it as the very last step of a run
// that found the cache index.
#ifndef ZEVRO_SHARED_BUSY_MARKER_H_
#define ZEVRO_SHARED_BUSY_MARKER_H_

#include <string>

#include "platform/env.h"
#include "shared/program_files.h"

namespace zevro {

// Creates (truncating) the marker; false when it could not be created.
inline bool CreateBusyMarker(Env& env, const std::string& path) {
  auto file = env.Create(path);
  return file != nullptr && file->Close();
}

// Removes the marker; a marker that does not exist is no error. False when
// the marker is still there afterwards.
inline bool DeleteBusyMarker(Env& env, const std::string& path) {
  return env.Delete(path) || !env.EntryExists(path);
}

}  // namespace zevro

#endif  // ZEVRO_SHARED_BUSY_MARKER_H_
