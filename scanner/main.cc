// zevscan: scans the browser's cache index and writes the report and the
// index file. See scanner/run.h for the run and its exit statuses.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/box_program.h"
#include "platform/env.h"
#include "platform/instance_lock.h"
#include "platform/module_path.h"
#include "scanner/run.h"
#include "shared/program_files.h"

int main(int argc, char** argv) {
  const std::string module_path = zevro::ModuleFileName();
  zevro::InstanceLock lock(module_path);
  zevro::RunSetup setup;
  setup.env = &zevro::PosixEnv();
  setup.module_path = module_path;
  for (int i = 1; i < argc; ++i) setup.arguments.emplace_back(argv[i]);
  setup.previous_instance = lock.previous_instance();
  // The box is shown by zevmsgbox from the program directory; when that
  // cannot be done it is written to standard error.
  setup.message_box = [&setup](std::string_view text, std::string_view caption, unsigned type) {
    const std::optional<std::string> program =
        zevro::ProgramFilePathFor(setup.module_path, zevro::kMessageBoxProgramName).file;
    if (program && zevro::ShowBoxThroughProgram(*program, text, caption, type)) {
      return;
    }
    std::string line = std::string(caption) + ": " + std::string(text);
    for (char& c : line) c = c == '\r' ? '\n' : c;
    std::fprintf(stderr, "%s\n", line.c_str());
  };
  setup.report_failure = [](const std::string& path) {
    std::fprintf(stderr, "zevscan: bestandsfout: %s\n", path.c_str());
  };
  return zevro::RunScanner(setup);
}
