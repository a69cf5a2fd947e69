// X displays for tests: a display number nobody uses, and a real X server
// (Xvfb) started for one test, with or without a window manager (openbox),
// and looked at through the command-line tools a user has (xdotool,
// xwininfo, xprop; Debian's xdotool, x11-utils, openbox, from
// tools/install-deps.sh).
#ifndef ZEVRO_TESTS_SUPPORT_X11_DISPLAY_H_
#define ZEVRO_TESTS_SUPPORT_X11_DISPLAY_H_

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace zevro {

// An X display number that no server uses (no socket, no lock file), for
// a DISPLAY that nobody answers.
int UnusedDisplay();

// The output of a shell command (standard error dropped), or nullopt when
// it did not exit with status 0.
std::optional<std::string> CommandOutput(const std::string& command);

// A command line's word quoted for the shell.
std::string ShellQuoted(const std::string& word);

// Starts `argv` (looked up in PATH) with `env` ("NAME=value") added to this
// process's environment; its process id, or -1.
pid_t StartProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int right() const { return x + width; }
  int bottom() const { return y + height; }
  bool Overlaps(const ScreenArea& other) const {
    return x < other.right() && other.x < right() && y < other.bottom() && other.y < bottom();
  }
  bool Inside(const ScreenArea& other) const {
    return x >= other.x && y >= other.y && right() <= other.right() && bottom() <= other.bottom();
  }
};

class X11Server {
 public:
  enum class WindowManager { kNone, kOpenbox };

  // Xvfb with one screen of kScreenWidth x kScreenHeight on a display it
  // picks itself as free; with kOpenbox, openbox too (its own settings as
  // Debian ships them), once it manages the screen.
  explicit X11Server(WindowManager window_manager);
  ~X11Server();  // ends openbox and Xvfb, by their process ids
  X11Server(const X11Server&) = delete;
  X11Server& operator=(const X11Server&) = delete;

  static constexpr int kScreenWidth = 1280;
  static constexpr int kScreenHeight = 1024;

  // Whether the server (and the window manager asked for) runs; why not.
  bool running() const { return running_; }
  const std::string& why_not() const { return why_not_; }
  // ":N".
  const std::string& name() const { return name_; }
  ScreenArea screen() const { return {0, 0, kScreenWidth, kScreenHeight}; }

  // `command` run with DISPLAY set to this server.
  std::optional<std::string> Output(const std::string& command) const;
  // The shown top-level windows whose caption is exactly `caption`.
  std::vector<std::string> Windows(const std::string& caption) const;
  // Where the window's client area lies on the screen.
  std::optional<ScreenArea> ClientArea(const std::string& window) const;
  // The frame the window manager drew around the window (its client area
  // grown by the frame extents the window manager publishes); the client
  // area itself where no window manager frames it.
  std::optional<ScreenArea> Frame(const std::string& window) const;
  // The window that has the keyboard focus, as a decimal id like those of
  // Windows; nullopt for none or the root (PointerRoot).
  std::optional<std::string> FocusWindow() const;

 private:
  pid_t xvfb_ = -1;
  pid_t window_manager_ = -1;
  bool running_ = false;
  std::string why_not_;
  std::string name_;
};

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_X11_DISPLAY_H_
