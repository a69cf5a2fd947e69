// The line between a program and the help viewer that shows a help file:
// one viewer per help file and user. The viewer listens under a name made
// from the help file's path, in a directory that only the user may enter; a
// program that wants the file shown asks a listening viewer to come up (or
// to close) instead of starting another one. Each side talks only to a
// process of the same user.
#ifndef ZEVRO_PLATFORM_GUI_HELP_LINK_H_
#define ZEVRO_PLATFORM_GUI_HELP_LINK_H_

#include <optional>
#include <string>

namespace zevro {

// Requests to a viewer.
inline constexpr char kHelpShow = 'S';  // come up, in front
inline constexpr char kHelpQuit = 'Q';  // close

// The directory where this user's viewers listen, made when missing (mode
// 0700): $XDG_RUNTIME_DIR/zevro when XDG_RUNTIME_DIR names a directory of
// the user's own that nobody else may enter, else zevro-UID in $TMPDIR (an
// absolute path) or /tmp. Before use the directory is checked, never
// through a link: a directory of this user's own, with no access for group
// or others. nullopt when it fails that check or cannot be made; then no
// viewer listens and none is asked.
std::optional<std::string> HelpLinkDirectory();

// The name of the viewer's socket for `help_file` in that directory:
// "help-" and 16 hex digits of the FNV-1a hash of its absolute path.
std::string HelpSocketName(const std::string& help_file);

// Hands `request` to the viewer of `help_file`, if one of this user
// listens. Never blocks. False when none took it.
bool SendHelpRequest(const std::string& help_file, char request);

// The viewer's end: listens for requests about `help_file` while it lives.
// At most one listens per help file: a lock file beside the socket is held
// while listening, so a socket left by a viewer that died is replaced, and
// a second viewer finds the lock taken. Both files go when it stops.
class HelpListener {
 public:
  explicit HelpListener(const std::string& help_file);
  ~HelpListener();
  HelpListener(const HelpListener&) = delete;
  HelpListener& operator=(const HelpListener&) = delete;

  // False when another viewer listens or the name cannot be had.
  bool listening() const { return fd_ >= 0; }
  // The listening descriptor (non-blocking, closed on exec): readable when a
  // request waits; -1 when not listening.
  int fd() const { return fd_; }
  // When fd() is readable: takes one connection and returns its request, or
  // nullopt (nothing waiting, another user, no request within a short while).
  std::optional<char> TakeRequest();
  // Stops listening (the socket and the lock go), so that a request sent
  // from now on finds no viewer, and its sender starts a new one, instead of
  // waiting unseen until this process is gone.
  void Stop();

 private:
  int fd_ = -1;
  int lock_fd_ = -1;
  std::string lock_path_;
  std::string socket_path_;
};

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_HELP_LINK_H_
