/*
 * Builds a throwaway scanner installation on disk and times different ways of going through its
 * index. MakeBenchCache must succeed first: the BenchCache it returns carries the paths and the
 * record count that the scanner runs rely on, while the `strings` timing needs only a file path.
 * Timings come back as seconds, and as nothing when the run failed or its result did not check
 * out, so a broken run cannot pass for a fast one. RemoveBenchCache comes last, since it deletes
 * the files the measurements read.
 */
#include "bench/scan/scan_bench.h"

#include <cstdio>
#include <filesystem>

#include "bench/harness/rounds.h"
#include "platform/env.h"
#include "scanner/run.h"
#include "scanner/scan.h"
#include "tools/cachegen/cached_files.h"
#include "tools/cachegen/synthetic_cache.h"

namespace zevro::bench {
namespace {

// Fixed, so that the seed adds no variation between caches of the same size and file count.
constexpr uint64_t kSeed = 2024;
// The scanner uses at most 80 characters of the "Cache directory" value.
constexpr size_t kMaxCacheDirectory = 80;

// A path quoted for the shell: inside single quotes, each ' as '\''.
std::string ShellQuote(const std::string& text) {
  // A shell has no escape inside single quotes, so each quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'. Empty text gives '', which is still one
  // argument.
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Counts what the scan hands on and drops it.
class DroppingListener final : public ScanListener {
 public:
  // TimeScanOnly compares this count with the records written.
  void OnIndexLine(uint64_t, const ShortString&) override { ++lines_; }
  bool CachedFileExists(const ShortString&) override { return true; }
  void OnReportEntry(const ReportEntry&) override { ++entries_; }
  uint64_t lines() const { return lines_; }

 private:
  uint64_t lines_ = 0;
  uint64_t entries_ = 0;
};

}  // namespace

std::optional<BenchCache> MakeBenchCache(const std::string& parent, const std::string& name,
                                         uint64_t bytes, uint64_t files,
                                         const std::string& scanner_path) {
  BenchCache cache;
  cache.cache_directory = parent + "/" + name + "-cache";
  cache.index_path = cache.cache_directory + "/fat.db";
  cache.program_directory = parent + "/" + name + "-prog";
  cache.module_path = cache.program_directory + "/zevscan";
  // Checked before anything is written. Parent "/tmp/b" and name "scan" give "/tmp/b/scan-cache",
  // 17 characters; exactly 80 still passes.
  if (cache.cache_directory.size() > kMaxCacheDirectory) {
    std::fprintf(stderr, "cache directory longer than %zu characters: %s\n", kMaxCacheDirectory,
                 cache.cache_directory.c_str());
    return std::nullopt;
  }
  const auto summary = cachegen::WriteSyntheticCache(
      cache.cache_directory, {.bytes = bytes, .files = files, .seed = kSeed});
  if (!summary) {
    std::fprintf(stderr, "cannot write the synthetic cache %s\n", cache.cache_directory.c_str());
    return std::nullopt;
  }
  cache.bytes = summary->bytes;
  // The writer's own count, which TimeScanOnly later expects the scan to match.
  cache.records = summary->records;
  std::error_code error;
  // The order matters: the directory must exist before the scanner and zevro.ini go into it, and
  // the first failure skips the rest.
  if (!cachegen::EnsureDirectory(cache.program_directory) ||
      !std::filesystem::copy_file(scanner_path, cache.module_path,
                                  std::filesystem::copy_options::overwrite_existing, error) ||
      !cachegen::WriteCachedFile(cache.program_directory, "zevro.ini",
                                 "[Zevro]\r\nCache directory=" + cache.cache_directory + "\r\n")) {
    std::fprintf(stderr, "cannot set up the program directory %s\n",
                 cache.program_directory.c_str());
    return std::nullopt;
  }
  return cache;
}

void RemoveBenchCache(const BenchCache& cache) {
  // The error code keeps remove_all from throwing on file system errors; its value is ignored, and
  // the second directory is tried even if the first fails.
  std::error_code error;
  std::filesystem::remove_all(cache.cache_directory, error);
  std::filesystem::remove_all(cache.program_directory, error);
}

std::optional<double> TimeScanInProcess(const BenchCache& cache) {
  RunSetup setup;
  setup.env = &PosixEnv();
  setup.module_path = cache.module_path;
  // A string_view need not end in a zero byte, hence the explicit lengths.
  setup.message_box = [](std::string_view text, std::string_view caption, unsigned) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
  };
  setup.report_failure = [](const std::string& path) {
    std::fprintf(stderr, "scan: file error on %s\n", path.c_str());
  };
  const auto start = Now();
  const int status = RunScanner(setup);
  const double seconds = SecondsSince(start);
  if (status != kExitOk) {
    std::fprintf(stderr, "scan ended with status %d\n", status);
    return std::nullopt;
  }
  return seconds;
}

std::optional<double> TimeScanOnly(const BenchCache& cache) {
  // The clock starts before the open, so opening the index is part of the figure.
  const auto start = Now();
  auto file = PosixEnv().Open(cache.index_path, OpenMode::kReadOnly);
  if (file == nullptr) return std::nullopt;
  DroppingListener listener;
  if (!ScanCacheIndex(*file, 0, ScanState::kLocalName, listener)) return std::nullopt;
  const double seconds = SecondsSince(start);
  // A scan that missed or invented lines did different work, so its time is dropped.
  if (listener.lines() != cache.records) {
    std::fprintf(stderr, "scan found %llu URLs, %llu written\n",
                 static_cast<unsigned long long>(listener.lines()),
                 static_cast<unsigned long long>(cache.records));
    return std::nullopt;
  }
  return seconds;
}

std::optional<StringsResult> TimeStringsGrep(const std::string& path) {
  const std::string command = "strings -a -t d " + ShellQuote(path) + " | grep -c http";
  const auto start = Now();
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  unsigned long long count = 0;
  const bool read = std::fscanf(pipe, "%llu", &count) == 1;
  // pclose waits for the pipeline to end, so it comes before the clock is read, and it runs even
  // when no number could be parsed.
  const int status = ::pclose(pipe);
  StringsResult result;
  result.seconds = SecondsSince(start);
  result.count = count;
  // Only -1 counts as a failure here, because grep exits with 1 when it matches no line, and a
  // count of 0 is a valid result.
  if (!read || status == -1) return std::nullopt;
  return result;
}

// The child's result is passed on unjudged, so the caller has to check its exit status.
std::optional<ChildResult> RunScannerChild(const BenchCache& cache) {
  // The child runs in its program directory, as the front end starts it.
  return RunChild({cache.module_path}, {.directory = cache.program_directory});
}

}  // namespace zevro::bench
