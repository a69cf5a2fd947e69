/*
 * Sets up a benchmark's command line and its scratch directory. The Add functions bind options to
 * the caller's variables, which must outlive the parse, since ParseBenchOptions is what fills
 * them.
 */
#include "bench/harness/bench_options.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace zevro::bench {

void AddWorkOptions(CLI::App& app, WorkOptions* options, bool keep) {
  std::error_code error;
  // Must be set before add_option, because capture_default_str records the value held at that
  // moment for the help text.
  options->parent = std::filesystem::temp_directory_path(error).string();
  app.add_option("--dir", options->parent, "where the work directory is made")
      ->capture_default_str();
  if (keep) app.add_flag("--keep", options->keep, "keep the work directory");
}

void AddCount(CLI::App& app, const std::string& name, uint64_t* value,
              const std::string& description, uint64_t minimum) {
  app.add_option(name, *value, description)
      ->capture_default_str()
      ->check(CLI::Range(minimum, UINT64_MAX));
}

std::optional<int> ParseBenchOptions(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help also arrives as a ParseError, with exit code 0; every other code becomes 2.
    const int status = app.exit(e);
    return status == 0 ? 0 : 2;
  }
  return std::nullopt;
}

std::optional<std::string> MakeWorkDirectory(const std::string& parent, std::string_view prefix) {
  // mkdtemp replaces the six X characters in place, so the string must be writable and afterwards
  // holds the real name.
  std::string work = parent + "/" + std::string(prefix) + ".XXXXXX";
  if (::mkdtemp(work.data()) == nullptr) return std::nullopt;
  return work;
}

}  // namespace zevro::bench
