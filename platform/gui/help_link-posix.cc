// Linux: an abstract Unix socket named "zevro-help/UID/HASH", HASH being
// FNV-1a of the help file's absolute path. Abstract names need no directory
// and vanish with the listening process; the peer's user is checked with
// SO_PEERCRED on both sides.
#include "platform/gui/help_link.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zevro {
namespace {

// How long the viewer waits for the request byte of a connection.
constexpr int kRequestWaitMs = 200;

// The socket address of the viewer of `help_file`; its length in `length`.
sockaddr_un AddressOf(const std::string& help_file, socklen_t& length) {
  std::string path = help_file;
  if (char* resolved = realpath(help_file.c_str(), nullptr)) {
    path = resolved;
    free(resolved);
  }
  uint64_t hash = 14695981039346656037ull;
  for (char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char name[64];
  int n = std::snprintf(name, sizeof name, "zevro-help/%u/%016llx", static_cast<unsigned>(getuid()),
                        static_cast<unsigned long long>(hash));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Abstract: a zero byte first, then the name without a terminating zero.
  std::memcpy(address.sun_path + 1, name, static_cast<size_t>(n));
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(n));
  return address;
}

bool PeerIsThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

}  // namespace

bool SendHelpRequest(const std::string& help_file, char request) {
  socklen_t length = 0;
  sockaddr_un address = AddressOf(help_file, length);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  bool sent = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
              PeerIsThisUser(fd) && send(fd, &request, 1, MSG_NOSIGNAL) == 1;
  close(fd);
  return sent;
}

int ListenForHelpRequests(const std::string& help_file) {
  socklen_t length = 0;
  sockaddr_un address = AddressOf(help_file, length);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void StopListeningForHelpRequests(int listen_fd) { close(listen_fd); }

std::optional<char> TakeHelpRequest(int listen_fd) {
  int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<char> request;
  pollfd wait{fd, POLLIN, 0};
  char byte = 0;
  if (PeerIsThisUser(fd) && poll(&wait, 1, kRequestWaitMs) == 1 && read(fd, &byte, 1) == 1) {
    request = byte;
  }
  close(fd);
  return request;
}

}  // namespace zevro
