/*
 * Draws numbers from 200 to 5199, seeded with the process id so that parallel tests tend to
 * differ, until neither file exists for one.
 */
#include "tests/support/x11_display.h"

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

namespace zevro {

int UnusedDisplay() {
  std::mt19937 random(static_cast<unsigned>(getpid()));
  for (;;) {
    const int n = 200 + static_cast<int>(random() % 5000);
    const std::string name = std::to_string(n);
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + name) &&
        !std::filesystem::exists("/tmp/.X" + name + "-lock")) {
      return n;
    }
  }
}

}  // namespace zevro
