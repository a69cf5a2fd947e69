// A real X server for the journeys of a desktop program: Xvfb on a display
// that it picks itself as free, with or without openbox as the window
// manager, and xdotool to find windows and to give them mouse and key
// input as a user would; xwininfo and xprop (Debian's x11-utils) tell where
// windows lie, as the window manager framed them, and which has the
// keyboard. Everything started is ended with the object.
#ifndef ZEVRO_TESTS_SUPPORT_X11_SESSION_H_
#define ZEVRO_TESTS_SUPPORT_X11_SESSION_H_

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zevro {

// How long a journey waits for a window or a change.
inline constexpr int kX11WaitMs = 30000;
// The screen of the server.
inline constexpr int kX11ScreenWidth = 1280;
inline constexpr int kX11ScreenHeight = 1024;

// A rectangle on the screen.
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

// `text` in single quotes for sh.
std::string ShellQuote(const std::string& text);

// Starts `argv` (looked up in PATH) with `environment` ("NAME=value") added
// to this process's; its process id, or -1.
pid_t SpawnProgram(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment);

// Calls `done` until it is true or `timeout_ms` have gone, calling `idle`
// (by default a 20 ms sleep) between two calls.
bool WaitUntil(const std::function<bool()>& done, int timeout_ms = kX11WaitMs,
               const std::function<void()>& idle = {});

class X11Session {
 public:
  X11Session() = default;
  ~X11Session();
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  // Starts Xvfb and, with `window_manager`, openbox; false with `why` when
  // one of them (or xdotool) is missing or does not start.
  bool Start(bool window_manager, std::string* why);
  // ":N".
  const std::string& display() const { return display_; }

  // Runs the shell command on this display; its standard output when it
  // exits with 0.
  std::optional<std::string> Run(const std::string& command) const;

  // The ids of the shown windows whose name matches the extended regular
  // expression `name`.
  std::vector<std::string> Windows(const std::string& name) const;
  // The one window matching `name` besides those in `known`, once it shows.
  std::optional<std::string> WaitForWindow(const std::string& name,
                                           const std::vector<std::string>& known = {},
                                           const std::function<void()>& idle = {}) const;
  // The window's name (its title).
  std::string Name(const std::string& window) const;
  // Waits until the window's name matches `name` (an extended regular expression).
  bool WaitForName(const std::string& window, const std::string& name,
                   const std::function<void()>& idle = {}) const;
  // The size of the window's client area.
  std::optional<std::pair<int, int>> Size(const std::string& window) const;
  // Where the window's client area lies on the screen.
  std::optional<ScreenArea> ClientArea(const std::string& window) const;
  // The frame the window manager drew around the window: its client area
  // grown by the frame extents the window manager publishes
  // (_NET_FRAME_EXTENTS); the client area itself without a window manager.
  std::optional<ScreenArea> Frame(const std::string& window) const;
  // The window that has the keyboard focus; nullopt for none or the root
  // (PointerRoot).
  std::optional<std::string> FocusWindow() const;
  // The whole screen.
  ScreenArea Screen() const { return {0, 0, kX11ScreenWidth, kX11ScreenHeight}; }

  // Waits until the window has the keyboard focus / is no longer shown.
  bool WaitForFocus(const std::string& window, const std::function<void()>& idle = {}) const;
  bool WaitUntilGone(const std::string& window, const std::function<void()>& idle = {}) const;

  // A click of the left button at (x, y) of the window's client area.
  bool Click(const std::string& window, int x, int y) const;
  // Presses `keys` (xdotool's key names, e.g. "ctrl+o", "Return") / types
  // `text` on the keyboard with the pointer over no window: they go where
  // the keyboard focus is, as a user's do.
  bool Press(const std::string& keys) const;
  bool TypeText(const std::string& text) const;
  // Once the window has the keyboard focus (given by the program or the
  // window manager, never by this object), presses `keys` / types `text`.
  bool Key(const std::string& window, const std::string& keys,
           const std::function<void()>& idle = {}) const;
  bool Type(const std::string& window, const std::string& text,
            const std::function<void()>& idle = {}) const;

 private:
  pid_t xvfb_ = -1;
  pid_t window_manager_ = -1;
  std::string display_;
};

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_X11_SESSION_H_
