// Linux: a Unix socket in a directory that only the user may enter, so no
// other user can bind the name first or learn when help is opened. The
// directory is checked with lstat before every use (a link, another owner or
// any access for group or others fails it), and the peer's user is checked
// with SO_PEERCRED on both sides as well.
#include "platform/gui/help_link.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zevro {
namespace {

// How long the viewer waits for the request byte of a connection.
constexpr int kRequestWaitMs = 200;
// The directory below $XDG_RUNTIME_DIR, and the prefix of the one in /tmp.
constexpr char kRuntimeSubdirectory[] = "/zevro";
constexpr char kTemporaryPrefix[] = "/zevro-";
constexpr char kLockSuffix[] = ".lock";

// A directory of this user's own that nobody else may enter, looked at
// without following a link.
bool IsPrivateDirectory(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

// `path` as a private directory: made with mode 0700 when missing, then
// checked (whoever made it).
bool PrivateDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsPrivateDirectory(path);
}

std::optional<std::string> AbsoluteDirectoryFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

// The socket's path for `help_file`, when the directory passes.
std::optional<std::string> SocketPath(const std::string& help_file) {
  std::optional<std::string> dir = HelpLinkDirectory();
  if (!dir) return std::nullopt;
  std::string path = *dir + "/" + HelpSocketName(help_file);
  // The lock file's name must fit too; the socket's, in sun_path.
  if (path.size() + 1 > sizeof(sockaddr_un::sun_path)) return std::nullopt;
  return path;
}

sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  return address;
}

bool PeerIsThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// Takes the lock file `path` (made when missing): the descriptor, or -1
// when another process holds it. A lock on a file that its holder removed
// meanwhile is no lock: the file under the name is tried again.
int TakeLock(const std::string& path) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return -1;
    }
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      return fd;
    }
    ::close(fd);
  }
  return -1;
}

}  // namespace

std::optional<std::string> HelpLinkDirectory() {
  if (std::optional<std::string> runtime = AbsoluteDirectoryFromEnvironment("XDG_RUNTIME_DIR")) {
    if (IsPrivateDirectory(*runtime)) {
      const std::string dir = *runtime + kRuntimeSubdirectory;
      if (PrivateDirectory(dir)) return dir;
      return std::nullopt;
    }
  }
  const std::string temporary = AbsoluteDirectoryFromEnvironment("TMPDIR").value_or("/tmp");
  const std::string dir = temporary + kTemporaryPrefix + std::to_string(::getuid());
  if (PrivateDirectory(dir)) return dir;
  return std::nullopt;
}

std::string HelpSocketName(const std::string& help_file) {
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
  char name[32];
  std::snprintf(name, sizeof name, "help-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

bool SendHelpRequest(const std::string& help_file, char request) {
  std::optional<std::string> path = SocketPath(help_file);
  if (!path) return false;
  const sockaddr_un address = AddressOf(*path);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  bool sent = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
              PeerIsThisUser(fd) && send(fd, &request, 1, MSG_NOSIGNAL) == 1;
  close(fd);
  return sent;
}

HelpListener::HelpListener(const std::string& help_file) {
  std::optional<std::string> path = SocketPath(help_file);
  if (!path) return;
  // The lock first: whoever holds it is the one viewer, and may replace a
  // socket that a viewer which died left behind.
  lock_path_ = *path + kLockSuffix;
  lock_fd_ = TakeLock(lock_path_);
  if (lock_fd_ < 0) {
    lock_path_.clear();
    return;
  }
  ::unlink(path->c_str());
  const sockaddr_un address = AddressOf(*path);
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0 || bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    Stop();
    return;
  }
  socket_path_ = *path;
  if (listen(fd_, 8) != 0) Stop();
}

HelpListener::~HelpListener() { Stop(); }

void HelpListener::Stop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Removed while the lock is still held, so that they are this viewer's
  // own.
  if (!socket_path_.empty()) ::unlink(socket_path_.c_str());
  socket_path_.clear();
  if (!lock_path_.empty()) ::unlink(lock_path_.c_str());
  lock_path_.clear();
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
}

std::optional<char> HelpListener::TakeRequest() {
  if (fd_ < 0) return std::nullopt;
  int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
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
