// A directory below the system's temporary directory, removed with its
// contents when the object goes.
#ifndef ZEVRO_TESTS_CACHEGEN_TEMP_DIR_H_
#define ZEVRO_TESTS_CACHEGEN_TEMP_DIR_H_

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace zevro::cachegen {

class TempDir {
 public:
  TempDir() {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "zevcg.XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Empty when the directory could not be made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace zevro::cachegen

#endif  // ZEVRO_TESTS_CACHEGEN_TEMP_DIR_H_
