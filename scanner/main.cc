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
#include "platform/standard_options.h"
#include "scanner/run.h"
#include "shared/program_files.h"

namespace {

constexpr char kProgram[] = "zevscan";
constexpr char kUsage[] =
    "Gebruik: zevscan [MAP]\n"
    "       zevscan --help | --version\n"
    "Onderzoekt de cache-index fat.db van de browser en schrijft de uitslag\n"
    "result.htm en het indexbestand zevro.dat. De cache staat in de instelling\n"
    "\"Cache directory\" van zevro.ini naast het programma; zonder die instelling\n"
    "in MAP/cache, en zonder MAP in cache onder de huidige map.\n"
    "\n"
    "  --help     toon deze uitleg en stop\n"
    "  --version  toon naam en versie en stop\n"
    "\n"
    "Afsluitstatus: 0 klaar, 1 geen cache gevonden, 2 een bestand kon niet\n"
    "gelezen of geschreven worden, 3 er loopt al een onderzoek.\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before any lock, display, settings file or other file.
  if (const std::optional<int> status = zevro::AnswerStandardOption(argc, argv, kProgram, kUsage)) {
    return *status;
  }
  const std::string module_path = zevro::ModuleFileName();
  zevro::InstanceLock lock(module_path);
  zevro::RunSetup setup;
  setup.env = &zevro::PosixEnv();
  setup.module_path = module_path;
  for (int i = 1; i < argc; ++i) setup.arguments.emplace_back(argv[i]);
  setup.previous_instance = lock.previous_instance();
  // The box's text goes to standard error in every case, so that a user at
  // a terminal reads it while the box waits; zevmsgbox from the program
  // directory shows the box itself where there is a display.
  setup.message_box = [&setup](std::string_view text, std::string_view caption, unsigned type) {
    std::string line = std::string(caption) + ": " + std::string(text);
    for (char& c : line) c = c == '\r' ? '\n' : c;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    const std::optional<std::string> program =
        zevro::ProgramFilePathFor(setup.module_path, zevro::kMessageBoxProgramName).file;
    if (program) zevro::ShowBoxThroughProgram(*program, text, caption, type);
  };
  setup.report_no_cache_index = [](const std::string& path) {
    std::fprintf(stderr, "zevscan: %s is er niet of kan niet worden gelezen.\n", path.c_str());
  };
  setup.report_failure = [](const std::string& path) {
    std::fprintf(stderr, "zevscan: bestandsfout: %s\n", path.c_str());
  };
  return zevro::RunScanner(setup);
}
