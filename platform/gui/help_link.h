// The line between a program and the help viewer that shows a help file:
// one viewer per help file and user. The viewer listens under a name made
// from the help file's path and the user's id; a program that wants the
// file shown asks a listening viewer to come up (or to close) instead of
// starting another one. Each side talks only to a process of the same user.
#ifndef ZEVRO_PLATFORM_GUI_HELP_LINK_H_
#define ZEVRO_PLATFORM_GUI_HELP_LINK_H_

#include <optional>
#include <string>

namespace zevro {

// Requests to a viewer.
inline constexpr char kHelpShow = 'S';  // come up, in front
inline constexpr char kHelpQuit = 'Q';  // close

// Hands `request` to the viewer of `help_file`, if one of this user
// listens. Never blocks. False when none took it.
bool SendHelpRequest(const std::string& help_file, char request);

// For the viewer: starts listening for requests about `help_file`. Returns
// the listening descriptor (non-blocking, closed on exec), or -1 when
// another viewer listens already or the name cannot be had.
int ListenForHelpRequests(const std::string& help_file);

// For the viewer that is about to end: stops listening, so that a request
// sent from now on finds no viewer (and its sender starts a new one)
// instead of waiting unseen until this process is gone.
void StopListeningForHelpRequests(int listen_fd);

// For the viewer, when `listen_fd` is readable: takes one connection and
// returns its request, or nullopt (nothing waiting, another user, no
// request within a short while).
std::optional<char> TakeHelpRequest(int listen_fd);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_HELP_LINK_H_
