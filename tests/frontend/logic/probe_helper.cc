// zevro_probe_helper DIR: runs the settings dialog's directory probe on DIR
// and prints the effective user it ran as. Exit status 0 when the probe
// passed, 1 when it failed, 2 on wrong use. The probe tests run it as
// another user, since the test runner may be root.
#include <unistd.h>

#include <cstdio>

#include "frontend/logic/front_end_settings.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zevro_probe_helper DIR\n");
    return 2;
  }
  std::printf("uid=%u\n", static_cast<unsigned>(geteuid()));
  return zevro::ProbeDirectory(zevro::PosixEnv(), argv[1]) ? 0 : 1;
}
