/*
 * Gives a test a temporary directory of its own, writes and reads files in it byte for byte, and
 * removes the whole tree on destruction.
 */
#include "tests/frontend/test_program_dir.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace zevro {

TestProgramDir::TestProgramDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zevro_frontend_XXXXXX").string();
  // mkdtemp fills in the X's within the string's own buffer; on failure it returns null and path_
  // stays empty.
  char* made = mkdtemp(pattern.data());
  path_ = made != nullptr ? std::filesystem::path(made) : std::filesystem::path();
}

TestProgramDir::~TestProgramDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string TestProgramDir::MakeDirectory(const std::string& name) const {
  std::filesystem::create_directories(path_ / name);
  return (path_ / name).string();
}

void TestProgramDir::Write(const std::string& name, const std::string& content) const {
  std::ofstream(path_ / name, std::ios::binary) << content;
}

std::optional<std::string> TestProgramDir::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  // Tells a file that cannot be opened from an empty one.
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace zevro
