// Stand-in that records how it was started, then exits with status 0.
//
// Writes its arguments after the program name, each ended by a NUL byte, to
// the file named by ZEVRO_LAUNCH_RECORD, or else to its own path followed by
// ".args". Before that it writes the numbers of its open file descriptors,
// one a line, to the record's name followed by ".fds". Both files appear
// whole (written aside and renamed), the ".fds" file first.
#include <dirent.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "tests/support/standins/standin.h"

int main(int argc, char** argv) {
  using namespace zevro::standin;
  const char* named = getenv("ZEVRO_LAUNCH_RECORD");
  std::string record = named != nullptr ? std::string(named) : OwnPath() + ".args";

  std::string fds;
  if (DIR* dir = opendir("/proc/self/fd")) {
    int own = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      if (atoi(entry->d_name) == own) continue;
      fds += entry->d_name;
      fds += '\n';
    }
    closedir(dir);
  }
  std::string args;
  for (int i = 1; i < argc; ++i) {
    args += argv[i];
    args += '\0';
  }
  if (!WriteWhole(record + ".fds", fds) || !WriteWhole(record, args)) {
    std::fprintf(stderr, "launch_recorder: cannot write %s\n", record.c_str());
    return 1;
  }
  return 0;
}
