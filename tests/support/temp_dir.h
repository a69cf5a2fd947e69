// A directory of one test's own below the system's temporary directory,
// removed with everything in it when the object goes. Tests run side by
// side, so no test uses a fixed path.
#ifndef ZEVRO_TESTS_SUPPORT_TEMP_DIR_H_
#define ZEVRO_TESTS_SUPPORT_TEMP_DIR_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace zevro {

class TempDir {
 public:
  // Makes TMP/`prefix`XXXXXX, the X's chosen so that the name is new.
  explicit TempDir(std::string_view prefix = "zevro-test-");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory; empty when it could not be made.
  const std::string& path() const { return path_; }
  // A path below the directory.
  std::filesystem::path operator/(const std::filesystem::path& name) const {
    return std::filesystem::path(path_) / name;
  }

 private:
  std::string path_;
};

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_TEMP_DIR_H_
