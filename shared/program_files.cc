#include "shared/program_files.h"

#include "platform/module_path.h"

namespace zevro {

std::string ProgramFilePathFor(std::string_view module_path, std::string_view name) {
  // The platform fills a 128-byte buffer: at most 127 characters survive.
  std::string_view path = module_path.substr(0, kModulePathBufferSize - 1);
  size_t stop = 0;
  for (size_t i = path.size(); i-- > 1;) {
    if (path[i] == '/') {
      stop = i;
      break;
    }
  }
  std::string result(path.substr(0, stop));
  if (stop + kModuleNameRoom > kModulePathBufferSize) {
    result += '?';
  } else {
    result += name;
  }
  return result;
}

std::string ProgramFilePath(std::string_view name) {
  return ProgramFilePathFor(ModuleFileName(), name);
}

bool IsPlainDosFileName(std::string_view name) {
  constexpr std::string_view kForbidden = "\\/:*?\"<>|";
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || kForbidden.find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool NamesNoFile(std::string_view path) { return !path.empty() && path.back() == '?'; }

bool FileExists(Env& env, const std::string& path) {
  if (NamesNoFile(path)) return false;
  return env.Open(path, OpenMode::kReadWrite) != nullptr;
}

}  // namespace zevro
