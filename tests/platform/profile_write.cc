// profile_write FILE KEY VALUE: sets one key of section "Zevro" of a
// settings file, for tests that fail its system calls from outside.
#include "platform/env.h"
#include "platform/profile.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  return zevro::WritePrivateProfileString(zevro::PosixEnv(), "Zevro", argv[2], argv[3], argv[1])
             ? 0
             : 1;
}
