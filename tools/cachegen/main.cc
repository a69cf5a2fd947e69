// zevmkcache: writes a cache directory for tests, demos and benchmarks.
//   zevmkcache --demo DIR
//   zevmkcache --synthetic DIR --bytes N [--files K] [--seed S]
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/cachegen/decimal_count.h"
#include "tools/cachegen/demo_cache.h"
#include "tools/cachegen/synthetic_cache.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitWriteError = 1;

// Returns the exit code so that main can print the usage and leave in one statement.
int Usage() {
  std::fputs(
      "usage: zevmkcache --demo DIR\n"
      "       zevmkcache --synthetic DIR --bytes N [--files K] [--seed S]\n",
      stderr);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--demo") {
    if (!zevro::cachegen::WriteDemoCache(argv[2])) {
      std::fprintf(stderr, "zevmkcache: cannot write the demo cache in %s\n", argv[2]);
      return kExitWriteError;
    }
    return 0;
  }
  // A --demo call with extra arguments also ends up here and gets the usage text.
  if (argc < 3 || std::string_view(argv[1]) != "--synthetic") return Usage();
  const std::string directory = argv[2];
  zevro::cachegen::SyntheticOptions options;
  // Applies when --files is not given.
  options.files = 10000;
  // Tracked apart from the value, so that "--bytes 0" counts as given.
  bool have_bytes = false;
  for (int i = 3; i < argc; i += 2) {
    const std::string_view flag = argv[i];
    uint64_t value = 0;
    // Arguments are read in pairs, so a flag without a value ends in the usage text. The value is
    // parsed before the flag is looked at; when a flag is repeated, the last value wins.
    if (i + 1 >= argc || !zevro::cachegen::ParseDecimalCount(argv[i + 1], &value)) return Usage();
    if (flag == "--bytes") {
      options.bytes = value;
      have_bytes = true;
    } else if (flag == "--files") {
      options.files = value;
    } else if (flag == "--seed") {
      options.seed = value;
    } else {
      return Usage();
    }
  }
  // Zero files is caught here because WriteSyntheticCache would refuse it too, and main would then
  // report a write error.
  if (!have_bytes || options.files == 0) return Usage();
  auto summary = zevro::cachegen::WriteSyntheticCache(directory, options);
  if (!summary) {
    std::fprintf(stderr, "zevmkcache: cannot write the synthetic cache in %s\n", directory.c_str());
    return kExitWriteError;
  }
  // The casts match %llu on platforms where uint64_t is another type than unsigned long long.
  std::printf("%s/fat.db: %llu bytes, %llu records, %llu cached files\n", directory.c_str(),
              static_cast<unsigned long long>(summary->bytes),
              static_cast<unsigned long long>(summary->records),
              static_cast<unsigned long long>(options.files));
  return 0;
}
