/*
 * Makes a uniquely named directory with mkdtemp, which fills in the X's in place, and removes it
 * only if making it succeeded.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <system_error>

namespace zevro {

TempDir::TempDir(std::string_view prefix) {
  std::error_code error;
  std::string pattern =
      (std::filesystem::temp_directory_path(error) / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace zevro
