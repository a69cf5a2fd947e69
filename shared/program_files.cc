#include "shared/program_files.h"

#include <array>

#include "platform/module_path.h"

namespace zevro {

LocatedPath ProgramFilePathFor(std::string_view module_path, std::string_view name) {
  size_t stop = 0;
  for (size_t i = module_path.size(); i-- > 1;) {
    if (module_path[i] == '/') {
      stop = i;
      break;
    }
  }
  LocatedPath result;
  result.text = module_path.substr(0, stop);
  // A path cut to the buffer would name the directory of a shorter prefix,
  // an ancestor: such a path, like an unknown or relative one, names no file.
  const bool fits =
      !module_path.empty() && module_path[0] == '/' && module_path.size() < kModulePathBufferSize;
  if (!fits || stop + kModuleNameRoom > kModulePathBufferSize) {
    result.text += '?';
  } else {
    result.text += name;
    result.file = result.text;
  }
  return result;
}

LocatedPath ProgramFilePath(std::string_view name) {
  return ProgramFilePathFor(ModuleFileName(), name);
}

namespace {

// The bytes that no plain DOS file name holds: the control characters and
// \ / : * ? " < > |. A table, as the scanner asks for every record.
constexpr std::array<bool, 256> kNotInDosName = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[static_cast<size_t>(c)] = true;
  for (const char c : std::string_view("\\/:*?\"<>|")) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

}  // namespace

bool IsPlainDosFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    if (kNotInDosName[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

bool FileExists(Env& env, const std::string& path) {
  return env.Open(path, OpenMode::kReadWrite) != nullptr;
}

std::unique_ptr<ReadableFile> OpenCacheIndex(Env& env, const std::string& path, OpenError* error) {
  OpenError ignored;
  if (error == nullptr) error = &ignored;
  return env.OpenWithError(path, OpenMode::kReadOnly, Links::kInsideDirectory, error);
}

OpenError CacheIndexExists(Env& env, const std::string& path) {
  OpenError error;
  OpenCacheIndex(env, path, &error);
  return error;
}

}  // namespace zevro
