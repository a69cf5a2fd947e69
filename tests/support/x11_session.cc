/*
 * Runs an X server and an optional window manager as child processes and drives them through
 * command-line tools. Start comes first: it fills display_, which Run puts before each later
 * command. Queries parse the text that Run returns, and window ids stay strings, passed from one
 * tool's output into the next command line. The waiting methods repeat such a query through
 * WaitUntil, whose `idle` lets the caller do work of its own between two tries. Key and Type join
 * the two halves, waiting for the focus before they send input.
 */
#include "tests/support/x11_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <thread>

extern char** environ;

namespace zevro {
namespace {

// The added variables stand before the inherited ones, so a lookup that takes the first match
// finds the added value. Pointers are collected only once `all` is complete, because a growing
// vector moves its strings; they stay valid until the spawn call returns.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            posix_spawn_file_actions_t* actions) {
  std::vector<std::string> all = environment;
  for (char** e = environ; *e != nullptr; ++e) all.emplace_back(*e);
  std::vector<char*> args;
  std::vector<char*> envs;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : all) envs.push_back(const_cast<char*>(e.c_str()));
  envs.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), envs.data()) != 0) return -1;
  return pid;
}

// Moves the pointer to the screen's corner, over no window.
std::string ToCorner() {
  // Coordinates start at 0, so the corner is 1279 1023. The command is left open at its end:
  // callers append a further xdotool action, which then runs in the same process after the move.
  return "xdotool mousemove " + std::to_string(kX11ScreenWidth - 1) + " " +
         std::to_string(kX11ScreenHeight - 1);
}

void End(pid_t* pid) {
  // Also keeps -1 away from kill, which would take it as every process that may be signalled.
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  // Blocks until the process has ended, and reaps it so that no zombie stays behind.
  waitpid(*pid, nullptr, 0);
  *pid = -1;
}

}  // namespace

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

pid_t SpawnProgram(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment) {
  return Spawn(argv, environment, nullptr);
}

bool WaitUntil(const std::function<bool()>& done, int timeout_ms,
               const std::function<void()>& idle) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The condition is tried before the clock, so it runs at least once even with a timeout of 0.
  // The deadline is looked at only between calls: a slow `done` or `idle` can overrun it.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (idle) {
      idle();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return true;
}

X11Session::~X11Session() {
  // The window manager is a client of the server, so it goes first.
  End(&window_manager_);
  End(&xvfb_);
}

bool X11Session::Start(bool window_manager, std::string* why) {
  for (const char* tool : {"Xvfb", "xdotool"}) {
    // display_ is still empty here, so Run adds no DISPLAY to these checks.
    if (!Run(std::string("command -v ") + tool)) {
      *why = std::string(tool) + " is not installed (Debian's xvfb, xdotool)";
      return false;
    }
  }
  if (window_manager && !Run("command -v openbox")) {
    *why = "openbox is not installed (Debian's openbox)";
    return false;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made by dup2 does not close on exec, unlike the pipe's own ends, so the server gets
  // its end as descriptor 3.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  const std::string screen =
      std::to_string(kX11ScreenWidth) + "x" + std::to_string(kX11ScreenHeight) + "x24";
  // Kept in the member at once, so that the destructor ends the server even when a later step
  // fails.
  xvfb_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                {}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  // With this end still open here, a server that died early would never give end of file, and the
  // loop below would sit out its whole timeout.
  close(fds[1]);
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  char buf[16];
  // The number may arrive in pieces and is complete only with its newline. The timeout applies to
  // each poll, not to the loop as a whole.
  while (number.find('\n') == std::string::npos && poll(&wait, 1, kX11WaitMs) == 1) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (xvfb_ < 0 || number.find('\n') == std::string::npos) {
    *why = "Xvfb did not start";
    return false;
  }
  // "7\n" becomes ":7".
  display_ = ":" + number.substr(0, number.find('\n'));
  if (window_manager) {
    window_manager_ = SpawnProgram({"openbox"}, {"DISPLAY=" + display_});
    // openbox names itself on the root window once it manages the screen.
    if (window_manager_ < 0 || !WaitUntil([this] {
          // grep -q prints nothing, so success shows as an empty string, not as nullopt; has_value
          // tells them apart.
          return Run("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window").has_value();
        })) {
      *why = "openbox did not start";
      return false;
    }
  }
  return true;
}

std::optional<std::string> X11Session::Run(const std::string& command) const {
  // In a pipeline DISPLAY reaches only the first command, the redirection applies to the last, and
  // the exit status is the last one's. Callers therefore put the X tool first and any grep after
  // it.
  const std::string line =
      (display_.empty() ? "" : "DISPLAY=" + display_ + " ") + command + " 2>/dev/null";
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
  const int status = pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

std::vector<std::string> X11Session::Windows(const std::string& name) const {
  std::vector<std::string> ids;
  // A failed search counts as no windows.
  std::istringstream lines(
      Run("xdotool search --onlyvisible --name " + ShellQuote(name)).value_or(""));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) ids.push_back(line);
  }
  return ids;
}

std::optional<std::string> X11Session::WaitForWindow(const std::string& name,
                                                     const std::vector<std::string>& known,
                                                     const std::function<void()>& idle) const {
  std::optional<std::string> found;
  WaitUntil(
      [&] {
        for (const std::string& id : Windows(name)) {
          // Take `known` from Windows before the action that opens the new window: with 10 known
          // and 10 and 12 shown, 12 is found. If several are new, the last one listed wins.
          if (std::find(known.begin(), known.end(), id) == known.end()) found = id;
        }
        return found.has_value();
      },
      kX11WaitMs, idle);
  return found;
}

std::string X11Session::Name(const std::string& window) const {
  std::string name = Run("xdotool getwindowname " + window).value_or("");
  // A window that cannot be queried gives an empty name, just like one without a title.
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

bool X11Session::WaitForName(const std::string& window, const std::string& name,
                             const std::function<void()>& idle) const {
  // Compiled once for all tries. The search accepts a match anywhere in the title, so anchor the
  // pattern to match it whole.
  const std::regex pattern(name, std::regex::extended);
  return WaitUntil([&] { return std::regex_search(Name(window), pattern); }, kX11WaitMs, idle);
}

std::optional<std::pair<int, int>> X11Session::Size(const std::string& window) const {
  std::istringstream lines(Run("xdotool getwindowgeometry --shell " + window).value_or(""));
  // -1 marks a value that no line supplied; a failed run leaves both so.
  int width = -1;
  int height = -1;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("WIDTH=")) width = std::stoi(line.substr(6));
    if (line.starts_with("HEIGHT=")) height = std::stoi(line.substr(7));
  }
  if (width < 0 || height < 0) return std::nullopt;
  return std::make_pair(width, height);
}

std::optional<ScreenArea> X11Session::ClientArea(const std::string& window) const {
  // xwininfo, not xdotool getwindowgeometry, which adds the window's offset
  // in its frame once more where a window manager framed it.
  const std::optional<std::string> out = Run("xwininfo -id " + window);
  if (!out) return std::nullopt;
  auto value = [&](const std::string& label) -> std::optional<int> {
    // The search minds case, so "Width:" does not stop at "Border width:". atoi then skips the
    // blanks after the label.
    const size_t at = out->find(label);
    if (at == std::string::npos) return std::nullopt;
    return std::atoi(out->c_str() + at + label.size());
  };
  const auto x = value("Absolute upper-left X:"), y = value("Absolute upper-left Y:");
  const auto width = value("Width:"), height = value("Height:");
  if (!x || !y || !width || !height) return std::nullopt;
  return ScreenArea{*x, *y, *width, *height};
}

std::optional<ScreenArea> X11Session::Frame(const std::string& window) const {
  std::optional<ScreenArea> area = ClientArea(window);
  // Without a window manager nothing draws a frame or publishes extents.
  if (!area || window_manager_ < 0) return area;
  // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
  const std::optional<std::string> out = Run("xprop -id " + window + " _NET_FRAME_EXTENTS");
  int left = 0, right = 0, top = 0, bottom = 0;
  const size_t equals = out ? out->find('=') : std::string::npos;
  if (equals == std::string::npos || std::sscanf(out->c_str() + equals + 1, " %d, %d, %d, %d",
                                                 &left, &right, &top, &bottom) != 4) {
    return std::nullopt;
  }
  // A client area of 400x300 at (100, 120) with extents 1, 1, 20, 5 gives a frame of 402x325 at
  // (99, 100).
  return ScreenArea{area->x - left, area->y - top, area->width + left + right,
                    area->height + top + bottom};
}

std::optional<std::string> X11Session::FocusWindow() const {
  std::optional<std::string> out = Run("xdotool getwindowfocus");
  if (!out) return std::nullopt;
  while (!out->empty() && (out->back() == '\n' || out->back() == ' ')) out->pop_back();
  // 1 is PointerRoot, where the focus follows the pointer and belongs to no particular window.
  if (out->empty() || *out == "1") return std::nullopt;
  return out;
}

bool X11Session::WaitForFocus(const std::string& window, const std::function<void()>& idle) const {
  // Ids are compared as text, so `window` must be written as xdotool prints it. No focus, a
  // nullopt, equals no id.
  return WaitUntil([&] { return FocusWindow() == window; }, kX11WaitMs, idle);
}

bool X11Session::WaitUntilGone(const std::string& window, const std::function<void()>& idle) const {
  // xwininfo tells "IsViewable" of a shown window, and fails for one that
  // no longer exists.
  return WaitUntil(
      [&] { return !Run("xwininfo -id " + window + " 2>/dev/null | grep -q IsViewable"); },
      kX11WaitMs, idle);
}

// No --sync for the moves: it waits (15 s) for a move that does not come
// when the pointer lies there already. The server takes the move before
// the click or the keys that follow it on the same connection. A click
// waits its --delay (100 ms by default) even when it is not repeated.
bool X11Session::Click(const std::string& window, int x, int y) const {
  return Run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
             std::to_string(y) + " click --delay 0 1")
      .has_value();
}

bool X11Session::Press(const std::string& keys) const {
  // `keys` is not quoted, so "Tab Return" reaches xdotool as two keys.
  return Run(ToCorner() + " key " + keys).has_value();
}

bool X11Session::TypeText(const std::string& text) const {
  // Quoted, unlike the keys above, so that blanks and shell characters are typed as they stand.
  return Run(ToCorner() + " type --delay 5 " + ShellQuote(text)).has_value();
}

bool X11Session::Key(const std::string& window, const std::string& keys,
                     const std::function<void()>& idle) const {
  // When the focus does not come in time, nothing is pressed, so the keys cannot land in another
  // window.
  return WaitForFocus(window, idle) && Press(keys);
}

bool X11Session::Type(const std::string& window, const std::string& text,
                      const std::function<void()>& idle) const {
  return WaitForFocus(window, idle) && TypeText(text);
}

}  // namespace zevro
