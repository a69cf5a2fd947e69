// A temporary program directory with a copy of a built program and a small
// cache beside it, for tests that run the real executables. The programs
// find their files beside their own resolved path, so they are copied (a
// symbolic link would resolve back to the build).
#ifndef ZEVRO_TESTS_SUPPORT_PROGRAM_DIR_H_
#define ZEVRO_TESTS_SUPPORT_PROGRAM_DIR_H_

#include <filesystem>
#include <string>

#include "tests/support/files.h"  // ReadFile, WriteFile, used with it
#include "tests/support/temp_dir.h"

namespace zevro {

class TempProgramDir {
 public:
  // Makes ROOT/prog with a copy of `program` in it, and ROOT/cache; ROOT
  // is removed with everything in it when the object goes.
  explicit TempProgramDir(const std::string& program);
  TempProgramDir(const TempProgramDir&) = delete;
  TempProgramDir& operator=(const TempProgramDir&) = delete;

  std::filesystem::path root() const { return root_.path(); }
  const std::filesystem::path& program_dir() const { return program_dir_; }
  std::filesystem::path cache_dir() const { return root_ / "cache"; }
  std::filesystem::path program() const;

  // Writes a cache index of `records` HTML pages M0<1000+i>.HTM with URLs
  // http://example.org/page<i> and titles "Pagina <i>", and their cached
  // files except the one numbered `missing` (none when negative).
  void WriteCache(int records, int missing = -1) const;

  // Runs `prefix program args` from ROOT with no display; returns the exit
  // status (-1 when it did not exit) and keeps standard error.
  int Run(const std::string& args, const std::string& prefix = "");
  // The same for any shell command line.
  int RunShell(const std::string& command);
  const std::string& stderr_text() const { return stderr_; }

 private:
  TempDir root_{"zevro-prog-"};
  std::filesystem::path program_dir_;
  std::string name_;
  std::string stderr_;
};

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_PROGRAM_DIR_H_
