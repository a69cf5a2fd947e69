#include "tests/support/x11_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zevro {
namespace {

constexpr auto kStartTime = std::chrono::seconds(30);

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            posix_spawn_file_actions_t* actions) {
  std::vector<std::string> environment = env;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  std::vector<char*> args, envs;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) envs.push_back(const_cast<char*>(e.c_str()));
  envs.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), envs.data()) != 0) return -1;
  return pid;
}

void End(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// The number after `label` in `text` (xwininfo's "  Width: 344"), or
// nullopt.
std::optional<int> ValueAfter(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return std::nullopt;
  try {
    return std::stoi(text.substr(at + label.size()));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

int UnusedDisplay() {
  std::mt19937 random(static_cast<unsigned>(getpid()));
  for (;;) {
    const int n = 200 + static_cast<int>(random() % 5000);
    const std::string name = std::to_string(n);
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + name) &&
        !std::filesystem::exists("/tmp/.X" + name + "-lock")) {
      return n;
    }
  }
}

std::optional<std::string> CommandOutput(const std::string& command) {
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buf[512];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int status = pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

std::string ShellQuoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

pid_t StartProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  return Spawn(argv, env, nullptr);
}

X11Server::X11Server(WindowManager window_manager) {
  if (!CommandOutput("command -v Xvfb")) {
    why_not_ = "Xvfb is not installed (Debian's xvfb)";
    return;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  xvfb_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0",
                 std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
                 "-nolisten", "tcp", "-noreset"},
                {}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  char buf[16];
  while (number.find('\n') == std::string::npos &&
         poll(&wait, 1, static_cast<int>(kStartTime / std::chrono::milliseconds(1))) == 1) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (xvfb_ < 0 || number.find('\n') == std::string::npos) {
    why_not_ = "Xvfb did not start";
    return;
  }
  name_ = ":" + std::to_string(std::stoi(number));
  if (window_manager == WindowManager::kOpenbox) {
    if (!CommandOutput("command -v openbox")) {
      why_not_ = "openbox is not installed (Debian's openbox)";
      return;
    }
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    window_manager_ = Spawn({"openbox", "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml"},
                            {"DISPLAY=" + name_}, &quiet);
    posix_spawn_file_actions_destroy(&quiet);
    // It manages the screen once it has said so on the root window.
    const auto deadline = std::chrono::steady_clock::now() + kStartTime;
    while (!Output("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'")) {
      if (std::chrono::steady_clock::now() > deadline || window_manager_ < 0) {
        why_not_ = "openbox did not start";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  running_ = true;
}

X11Server::~X11Server() {
  End(window_manager_);
  End(xvfb_);
}

std::optional<std::string> X11Server::Output(const std::string& command) const {
  return CommandOutput("DISPLAY=" + name_ + " " + command);
}

std::vector<std::string> X11Server::Windows(const std::string& caption) const {
  std::vector<std::string> ids;
  std::istringstream lines(
      Output("xdotool search --onlyvisible --name " + ShellQuoted("^" + caption + "$"))
          .value_or(""));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) ids.push_back(line);
  }
  return ids;
}

std::optional<ScreenArea> X11Server::ClientArea(const std::string& window) const {
  // xwininfo, not xdotool getwindowgeometry, which adds the window's offset
  // in its frame once more where a window manager framed it.
  const std::optional<std::string> out = Output("xwininfo -id " + window);
  if (!out) return std::nullopt;
  const auto x = ValueAfter(*out, "Absolute upper-left X:");
  const auto y = ValueAfter(*out, "Absolute upper-left Y:");
  const auto width = ValueAfter(*out, "Width:"), height = ValueAfter(*out, "Height:");
  if (!x || !y || !width || !height) return std::nullopt;
  return ScreenArea{*x, *y, *width, *height};
}

std::optional<ScreenArea> X11Server::Frame(const std::string& window) const {
  std::optional<ScreenArea> area = ClientArea(window);
  if (!area || window_manager_ < 0) return area;
  // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
  const std::optional<std::string> out = Output("xprop -id " + window + " _NET_FRAME_EXTENTS");
  int left = 0, right = 0, top = 0, bottom = 0;
  const size_t equals = out ? out->find('=') : std::string::npos;
  if (equals == std::string::npos || std::sscanf(out->c_str() + equals + 1, " %d, %d, %d, %d",
                                                 &left, &right, &top, &bottom) != 4) {
    return std::nullopt;
  }
  return ScreenArea{area->x - left, area->y - top, area->width + left + right,
                    area->height + top + bottom};
}

std::optional<std::string> X11Server::FocusWindow() const {
  std::optional<std::string> out = Output("xdotool getwindowfocus");
  if (!out) return std::nullopt;
  while (!out->empty() && (out->back() == '\n' || out->back() == ' ')) out->pop_back();
  if (out->empty() || *out == "1") return std::nullopt;
  return out;
}

}  // namespace zevro
