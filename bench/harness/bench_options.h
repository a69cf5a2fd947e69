// The command line of a benchmark, parsed by CLI11: the options that every
// benchmark takes and its own counts.
#ifndef ZEVRO_BENCH_HARNESS_BENCH_OPTIONS_H_
#define ZEVRO_BENCH_HARNESS_BENCH_OPTIONS_H_

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zevro::bench {

// Where the benchmark works: --dir PARENT, the directory in which its work
// directory is made (the system's temporary directory by default), and
// --keep, which keeps the work directory afterwards.
struct WorkOptions {
  std::string parent;
  bool keep = false;
};

// Adds --dir (and, with `keep`, --keep) to `app`, filling `options`.
void AddWorkOptions(CLI::App& app, WorkOptions* options, bool keep = true);

// Adds the count option `name` (e.g. "--runs"): decimal digits only, at
// least `minimum`.
void AddCount(CLI::App& app, const std::string& name, uint64_t* value,
              const std::string& description, uint64_t minimum = 1);

// Parses the command line; nullopt to go on, or the exit status to end with
// (0 after --help, 2 after a usage error, which is printed).
std::optional<int> ParseBenchOptions(CLI::App& app, int argc, char** argv);

// Makes a new directory `parent`/`prefix`.XXXXXX; nullopt when it cannot.
std::optional<std::string> MakeWorkDirectory(const std::string& parent, std::string_view prefix);

}  // namespace zevro::bench

#endif  // ZEVRO_BENCH_HARNESS_BENCH_OPTIONS_H_
