// The help viewer processes of a help file, found in /proc: a process whose
// program name ends in "zevhelp" and whose last argument is the file (after
// the place to open beside, when one is given).
#ifndef ZEVRO_TESTS_SUPPORT_HELP_VIEWERS_H_
#define ZEVRO_TESTS_SUPPORT_HELP_VIEWERS_H_

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zevro {

inline std::vector<pid_t> HelpViewersOf(const std::string& help_file) {
  std::vector<pid_t> pids;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // Read with plain calls: a process that ends meanwhile fails the read
    // (ESRCH), which is no error here.
    std::string cmdline;
    int fd = open((entry.path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
      cmdline.append(buf, static_cast<size_t>(n));
    close(fd);
    std::vector<std::string> argv;
    for (size_t at = 0; at < cmdline.size();) {
      size_t end = cmdline.find('\0', at);
      if (end == std::string::npos) end = cmdline.size();
      argv.push_back(cmdline.substr(at, end - at));
      at = end + 1;
    }
    if ((argv.size() == 2 || argv.size() == 3) && argv[0].ends_with("zevhelp") &&
        argv.back() == help_file) {
      pids.push_back(static_cast<pid_t>(std::atoi(name.c_str())));
    }
  }
  return pids;
}

// Ends every viewer of the file that is left (by its id).
inline void KillHelpViewersOf(const std::string& help_file) {
  for (pid_t pid : HelpViewersOf(help_file)) kill(pid, SIGTERM);
}

// Ends the file's viewers when it goes, also when a test stops early.
class HelpViewersEnded {
 public:
  explicit HelpViewersEnded(std::string help_file) : help_file_(std::move(help_file)) {}
  ~HelpViewersEnded() { KillHelpViewersOf(help_file_); }
  HelpViewersEnded(const HelpViewersEnded&) = delete;
  HelpViewersEnded& operator=(const HelpViewersEnded&) = delete;

 private:
  std::string help_file_;
};

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_HELP_VIEWERS_H_
