#include "platform/module_path.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace zevro {
namespace {

// The directory the process started in, taken before anything can change it.
std::string StartingDirectory() {
  static const std::string directory = [] {
    std::vector<char> buf(256);
    for (;;) {
      if (::getcwd(buf.data(), buf.size()) != nullptr) return std::string(buf.data());
      if (errno != ERANGE) return std::string();
      buf.resize(buf.size() * 2);
    }
  }();
  return directory;
}
// Taken when the program is loaded, before main() runs.
const std::string& kStartingDirectory = StartingDirectory();

std::string ProcSelfExe() {
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

// The started file's name as the kernel kept it, absolute and resolved.
std::string ExecutedFileName() {
  const char* name = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (name == nullptr || *name == '\0') return {};
  std::string path = name;
  if (path[0] != '/') {
    if (kStartingDirectory.empty() || kStartingDirectory[0] != '/') return {};
    path = kStartingDirectory + "/" + path;
  }
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string result = real;
  std::free(real);
  return result;
}

}  // namespace

std::string ModuleFileName() {
  std::string path = ProcSelfExe();
  if (path.empty()) path = ExecutedFileName();
  return path;
}

}  // namespace zevro
