// zevscan: scans the browser's cache index and writes the report and the
// index file. See scanner/run.h for the run and its exit statuses.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/instance_lock.h"
#include "platform/module_path.h"
#include "scanner/run.h"
#ifdef ZEVRO_HAVE_GUI
#include "platform/gui/message_box.h"
#endif

int main(int argc, char** argv) {
  const std::string module_path = zevro::ModuleFileName();
  zevro::InstanceLock lock(module_path);
  zevro::RunSetup setup;
  setup.env = &zevro::PosixEnv();
  setup.module_path = module_path;
  for (int i = 1; i < argc; ++i) setup.arguments.emplace_back(argv[i]);
  setup.previous_instance = lock.previous_instance();
  setup.message_box = [](std::string_view text, std::string_view caption, unsigned type) {
#ifdef ZEVRO_HAVE_GUI
    zevro::MessageBox(nullptr, text, caption, type);
#else
    (void)type;
    std::string line = std::string(caption) + ": " + std::string(text);
    for (char& c : line) c = c == '\r' ? '\n' : c;
    std::fprintf(stderr, "%s\n", line.c_str());
#endif
  };
  setup.report_failure = [](const std::string& path) {
    std::fprintf(stderr, "zevscan: bestandsfout: %s\n", path.c_str());
  };
  return zevro::RunScanner(setup);
}
