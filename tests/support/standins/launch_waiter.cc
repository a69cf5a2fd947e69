// Stand-in that runs until it is told to stop: launch_waiter [GO_FILE].
//
// Writes its process id to GO_FILE followed by ".pid", then waits until
// GO_FILE exists and exits with status 0. GO_FILE defaults to its own path
// followed by ".go". Gives up after kGiveUpSeconds (status kGaveUp).
#include <string>

#include "tests/support/standins/standin.h"

int main(int argc, char** argv) {
  using namespace zevro::standin;
  std::string go = argc > 1 ? std::string(argv[1]) : OwnPath() + ".go";
  if (!WritePid(go + ".pid")) return 1;
  return WaitUntilExists(go) ? 0 : kGaveUp;
}
