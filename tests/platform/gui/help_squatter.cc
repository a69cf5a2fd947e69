// help_squatter abstract NAME | help_squatter socket PATH: another user's
// listener under a help viewer's name, for the tests of the help link. It
// binds the abstract socket NAME, or makes PATH's directory (mode 0700, its
// own) and a socket there that anyone may reach, writes "ready", then writes
// "connection" for every connection made to it until it is ended.
#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: help_squatter abstract NAME | help_squatter socket PATH\n", stderr);
    return 2;
  }
  const std::string kind = argv[1], name = argv[2];
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socklen_t length = 0;
  if (kind == "abstract" && name.size() + 1 < sizeof address.sun_path) {
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  } else if (kind == "socket" && name.size() < sizeof address.sun_path) {
    const std::string dir = name.substr(0, name.rfind('/'));
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return 1;
    std::memcpy(address.sun_path, name.data(), name.size());
    length = sizeof address;
  } else {
    return 2;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      listen(fd, 8) != 0) {
    std::perror("help_squatter");
    return 1;
  }
  if (kind == "socket") chmod(name.c_str(), 0777);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    const int connection = accept(fd, nullptr, nullptr);
    if (connection < 0) continue;
    std::printf("connection\n");
    std::fflush(stdout);
    close(connection);
  }
}
