/*
 * Joins each name to one temporary directory, so a test can seed files and read them back by
 * relative name.
 */
#include "tests/support/test_program_dir.h"

#include "tests/support/files.h"

namespace zevro {

// Relies on temp_ being declared before path_, so that it is constructed first.
TestProgramDir::TestProgramDir() : path_(temp_.path()) {}

std::string TestProgramDir::MakeDirectory(const std::string& name) const {
  std::filesystem::create_directories(path_ / name);
  return (path_ / name).string();
}

void TestProgramDir::Write(const std::string& name, const std::string& content) const {
  WriteFile(path_ / name, content);
}

std::optional<std::string> TestProgramDir::Read(const std::string& name) const {
  return ReadFileIfThere(path_ / name);
}

}  // namespace zevro
