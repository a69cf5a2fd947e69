#include "bench/export/export_bench.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "exporter/cache_listing.h"
#include "platform/env.h"

extern char** environ;

namespace zevro::bench {

// posix_spawn, not fork: a forked child's peak memory would count the pages
// of this process.
std::optional<ChildResult> RunChild(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return ChildResult{elapsed.count(), usage.ru_maxrss,
                     WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

namespace {

// Takes each record as the list command does, as views, and drops it.
class DropRecords final : public exporter::ListingVisitor {
 public:
  void OnRecord(const exporter::ListedRecord& listed) override {
    ++records;
    bytes += listed.record.url.size();
  }
  bool OnRecordView(const exporter::ListedRecordView& listed) override {
    ++records;
    bytes += listed.record.url.size();
    return true;
  }
  void OnDamage(const cacheindex::Damage&) override {}
  uint64_t records = 0;
  uint64_t bytes = 0;
};

}  // namespace

std::optional<uint64_t> MakeRealCache(const std::string& directory, uint64_t records) {
  const auto run =
      RunChild({ZEVDBCACHE_PATH, directory, "--records", std::to_string(records), "--no-files"});
  if (!run || run->status != 0) {
    std::fprintf(stderr, "export_bench: zevdbcache failed (is libdb1-compat installed?)\n");
    return std::nullopt;
  }
  std::error_code error;
  const uint64_t bytes = std::filesystem::file_size(directory + "/fat.db", error);
  if (error) return std::nullopt;
  return bytes;
}

std::optional<ReadOnlyRun> TimeReadingAlone(const std::string& directory) {
  DropRecords visitor;
  const auto start = std::chrono::steady_clock::now();
  const exporter::ListingResult result =
      exporter::ListCache(PosixEnv(), directory, cacheindex::ReadOptions{}, visitor);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (result.status != exporter::ListingStatus::kOk || visitor.bytes == 0) return std::nullopt;
  return ReadOnlyRun{elapsed.count(), visitor.records};
}

std::optional<ChildResult> RunExporter(const std::vector<std::string>& args) {
  std::vector<std::string> words = {ZEVEXPORT_PATH};
  words.insert(words.end(), args.begin(), args.end());
  return RunChild(words);
}

}  // namespace zevro::bench
