/*
 * Reads and writes files through binary streams; ReadFile and FilesIn both rest on ReadFileIfThere
 * and turn a file that cannot be opened into empty text.
 */
#include "tests/support/files.h"

#include <fstream>
#include <sstream>

namespace zevro {

std::optional<std::string> ReadFileIfThere(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string ReadFile(const std::filesystem::path& path) {
  return ReadFileIfThere(path).value_or(std::string());
}

std::map<std::string, std::string> FilesIn(const std::filesystem::path& directory) {
  std::map<std::string, std::string> files;
  // Given an error code, the iterator does not throw for an unreadable directory but starts at its
  // end, so the loop is skipped.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    files[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return files;
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace zevro
