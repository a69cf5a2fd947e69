// Pieces shared by the stand-in programs that the start tests launch. Each
// stand-in finds its default files beside its own executable, so a test can
// copy one into a program directory (a copy, not a link: the location is the
// resolved path of the running executable) and start it with no arguments.
#ifndef ZEVRO_TESTS_SUPPORT_STANDINS_STANDIN_H_
#define ZEVRO_TESTS_SUPPORT_STANDINS_STANDIN_H_

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace zevro::standin {

// How long a stand-in waits to be told before it gives up, so that a test
// that failed half-way leaves no process behind for long.
inline constexpr int kGiveUpSeconds = 120;

// Exit status of a stand-in that gave up waiting.
inline constexpr int kGaveUp = 3;

// The resolved path of the running executable; empty when unreadable.
inline std::string OwnPath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return {};
  return std::string(buf, static_cast<size_t>(n));
}

inline std::string OwnDirectory() {
  std::string path = OwnPath();
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Writes `content` to `path` through a temporary file renamed over it, so a
// reader that sees the file sees all of it.
inline bool WriteWhole(const std::string& path, std::string_view content) {
  std::string temp = path + ".part";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = close(fd) == 0 && done == content.size();
  return ok && rename(temp.c_str(), path.c_str()) == 0;
}

// Writes this process's id to `path`.
inline bool WritePid(const std::string& path) { return WriteWhole(path, std::to_string(getpid())); }

// Waits until `path` exists; false after kGiveUpSeconds.
inline bool WaitUntilExists(const std::string& path) {
  constexpr int kStepMs = 10;
  for (int waited = 0; waited < kGiveUpSeconds * 1000; waited += kStepMs) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return true;
    usleep(kStepMs * 1000);
  }
  return false;
}

}  // namespace zevro::standin

#endif  // ZEVRO_TESTS_SUPPORT_STANDINS_STANDIN_H_
