#include "platform/module_path.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/auxv.h>
#include <sys/stat.h>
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

// The started file's name as the kernel kept it (never argv[0]), made
// absolute against the directory the process started in; not resolved.
std::string ExecutedName() {
  const char* name = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (name == nullptr || *name == '\0') return {};
  std::string path = name;
  if (path[0] == '/') return path;
  if (kStartingDirectory.empty() || kStartingDirectory[0] != '/') return {};
  if (path.starts_with("./")) path.erase(0, 2);
  return kStartingDirectory + "/" + path;
}

// The started file's name, absolute and resolved.
std::string ExecutedFileName() {
  const std::string path = ExecutedName();
  if (path.empty()) return {};
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string result = real;
  std::free(real);
  return result;
}

// The started name, unresolved, when its folder is a per-user program
// directory: a directory of this user's own, of mode 0700, holding the
// marker file (a regular file of this user's) that the launchers write, and
// the name there leads to the very file that runs (seen through
// /proc/self/exe, so never where /proc is missing). No other folder can
// become a program directory this way: one that other users could write is
// refused.
std::string UserProgramDirName() {
  const std::string path = ExecutedName();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return {};
  const std::string folder = path.substr(0, slash);
  const uid_t user = ::geteuid();
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != user ||
      (st.st_mode & 07777) != 0700) {
    return {};
  }
  const std::string marker = folder + "/" + ZEVRO_USER_DIR_MARKER;
  if (::lstat(marker.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user) return {};
  struct stat running, named;
  if (::stat("/proc/self/exe", &running) != 0 || ::stat(path.c_str(), &named) != 0 ||
      running.st_dev != named.st_dev || running.st_ino != named.st_ino) {
    return {};
  }
  return path;
}

}  // namespace

std::string ModuleFileName() {
  const std::string path = UserProgramDirName();
  return path.empty() ? ResolvedModuleFileName() : path;
}

std::string ResolvedModuleFileName() {
  std::string path = ProcSelfExe();
  if (path.empty()) path = ExecutedFileName();
  return path;
}

}  // namespace zevro
