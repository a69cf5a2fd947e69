// Stand-in for a scanner that ends late: launch_marker_remover [MARKER
// [GO_FILE]].
//
// Writes its process id to GO_FILE followed by ".pid", waits until GO_FILE
// exists, deletes MARKER and exits with status 0 (1 when the deletion
// failed). MARKER defaults to "zevro.pro" beside its own executable, GO_FILE
// to its own path followed by ".go", so a copy named zevscan in a program
// directory behaves like a scan that finishes when the test says so. Gives up
// after kGiveUpSeconds without deleting anything (status kGaveUp).
#include <unistd.h>

#include <string>

#include "tests/support/standins/standin.h"

int main(int argc, char** argv) {
  using namespace zevro::standin;
  std::string marker = argc > 1 ? std::string(argv[1]) : OwnDirectory() + "/zevro.pro";
  std::string go = argc > 2 ? std::string(argv[2]) : OwnPath() + ".go";
  if (!WritePid(go + ".pid")) return 1;
  if (!WaitUntilExists(go)) return kGaveUp;
  return unlink(marker.c_str()) == 0 ? 0 : 1;
}
