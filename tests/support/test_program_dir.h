// A temporary program directory for one test: the front end is given
// DIR/zevrowin as its executable, so its files are DIR/zevro.ini and so on.
#ifndef ZEVRO_TESTS_SUPPORT_TEST_PROGRAM_DIR_H_
#define ZEVRO_TESTS_SUPPORT_TEST_PROGRAM_DIR_H_

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace zevro {

class TestProgramDir {
 public:
  TestProgramDir();
  TestProgramDir(const TestProgramDir&) = delete;
  TestProgramDir& operator=(const TestProgramDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string dir() const { return path_.string(); }
  std::string module_path() const { return (path_ / "zevrowin").string(); }
  std::string settings_path() const { return (path_ / "zevro.ini").string(); }
  // A new directory below the program directory.
  std::string MakeDirectory(const std::string& name) const;
  void Write(const std::string& name, const std::string& content) const;
  // The content of a file below the directory, or nullopt when missing.
  std::optional<std::string> Read(const std::string& name) const;

 private:
  TempDir temp_{"zevro_frontend_"};
  std::filesystem::path path_;
};

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_TEST_PROGRAM_DIR_H_
