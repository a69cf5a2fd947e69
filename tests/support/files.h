// Whole files read and written in one call, as bytes.
#ifndef ZEVRO_TESTS_SUPPORT_FILES_H_
#define ZEVRO_TESTS_SUPPORT_FILES_H_

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace zevro {

// The content of the file, or nullopt when it cannot be opened.
std::optional<std::string> ReadFileIfThere(const std::filesystem::path& path);

// The content of the file; the empty text when it cannot be opened.
std::string ReadFile(const std::filesystem::path& path);

// Every entry of `directory` by name, with the content ReadFile gives it;
// empty when the directory cannot be read.
std::map<std::string, std::string> FilesIn(const std::filesystem::path& directory);

// Replaces the file's content by `content`, creating it when missing.
void WriteFile(const std::filesystem::path& path, const std::string& content);

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_FILES_H_
