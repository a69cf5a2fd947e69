/*
 * Sets up caches and program directories for the scanner benchmark and times single pieces of work
 * on them. The Make functions come first: the cache they give is named in the settings of a
 * program directory, which the in-process and child runs then use. The other timings work on the
 * cache's files directly, as yardsticks for the scanner. A step that fails gives an empty
 * optional, so a broken run does not pass for a fast one.
 */
#include "bench/scan/scan_bench.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/harness/db_cache.h"
#include "bench/harness/rounds.h"
#include "platform/emptied_file.h"
#include "platform/env.h"
#include "scanner/run.h"
#include "scanner/title.h"
#include "tools/cachegen/cached_files.h"
#include "tools/cachegen/synthetic_cache.h"

namespace zevro::bench {
namespace {

// Fixed, so that the same size and file count ask for the same synthetic cache each time.
constexpr uint64_t kSeed = 2024;
constexpr size_t kReadSize = 1 << 20;
constexpr size_t kWriteSize = 64 << 10;
// The settings dialog holds at most 80 characters of "Cache directory".
constexpr size_t kMaxCacheDirectory = 80;

// A path quoted for the shell: inside single quotes, each ' as '\''.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped ' added
      // and the quote opened again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Also the check that the index is really there: file_size reports a missing file through `error`
// instead of throwing, and the caller then gets nothing.
std::optional<BenchCache> Described(const std::string& directory) {
  BenchCache cache;
  cache.cache_directory = directory;
  cache.index_path = directory + "/fat.db";
  std::error_code error;
  cache.bytes = std::filesystem::file_size(cache.index_path, error);
  if (error) return std::nullopt;
  return cache;
}

// Called before anything is written. A directory of exactly 80 characters still passes.
bool ShortEnough(const std::string& directory) {
  if (directory.size() <= kMaxCacheDirectory) return true;
  std::fprintf(stderr, "cache directory longer than %zu characters: %s\n", kMaxCacheDirectory,
               directory.c_str());
  return false;
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  const int emptied = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (emptied < 0) return false;
  const int fd = WritableAfterEmptying(emptied);  // as zevscan writes its files
  bool ok = true;
  // Goes on from where a short write stopped. 150 000 bytes take at least three writes: 65 536, 65
  // 536 and 18 928. With no bytes the loop is skipped and the file is left empty.
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, std::min(kWriteSize, bytes.size() - done));
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // close() stands first so that the descriptor is closed after a failed write too; its own error
  // also counts as a failure.
  return ::close(fd) == 0 && ok;
}

}  // namespace

std::optional<BenchCache> MakeSyntheticCache(const std::string& directory, uint64_t bytes,
                                             uint64_t files) {
  if (!ShortEnough(directory)) return std::nullopt;
  if (!cachegen::WriteSyntheticCache(directory, {.bytes = bytes, .files = files, .seed = kSeed})) {
    std::fprintf(stderr, "cannot write the synthetic cache %s\n", directory.c_str());
    return std::nullopt;
  }
  return Described(directory);
}

std::optional<BenchCache> MakeRealLibraryCache(const std::string& directory, uint64_t records) {
  if (!ShortEnough(directory)) return std::nullopt;
  if (!WriteDbCache(directory, records)) return std::nullopt;
  return Described(directory);
}

std::optional<BenchProgram> MakeProgramDirectory(const std::string& directory,
                                                 const std::string& scanner_path,
                                                 const BenchCache& cache, bool titles) {
  BenchProgram program;
  program.program_directory = directory;
  program.module_path = directory + "/zevscan";
  std::string settings = "[Zevro]\r\nCache directory=" + cache.cache_directory + "\r\n";
  if (titles) settings += "Extract Title=1\r\n";
  std::error_code error;
  // The order matters: the directory must exist before the copy and the settings go into it. An
  // older scanner copy is overwritten, so the same directory can be set up again.
  if (!cachegen::EnsureDirectory(directory) ||
      !std::filesystem::copy_file(scanner_path, program.module_path,
                                  std::filesystem::copy_options::overwrite_existing, error) ||
      !cachegen::WriteCachedFile(directory, "zevro.ini", settings)) {
    std::fprintf(stderr, "cannot set up the program directory %s\n", directory.c_str());
    return std::nullopt;
  }
  return program;
}

// Errors are dropped; a directory that does not exist is no error either.
void RemoveDirectory(const std::string& directory) {
  std::error_code error;
  std::filesystem::remove_all(directory, error);
}

std::optional<StringsResult> TimeStringsGrep(const std::string& path) {
  const std::string command = "strings -a -t d " + ShellQuote(path) + " | grep -c http";
  const auto start = Now();
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  unsigned long long count = 0;
  // grep -c counts lines, not matches, so a string that holds two URLs adds one.
  const bool read = std::fscanf(pipe, "%llu", &count) == 1;
  // pclose() waits for the pipeline to end, so it has to come before the clock is read.
  const int status = ::pclose(pipe);
  StringsResult result;
  result.seconds = SecondsSince(start);
  result.count = count;
  // grep exits with 1 when it counts 0 lines, though it prints the 0. The exit status is therefore
  // no test here; a missing number is.
  if (!read || status == -1) return std::nullopt;
  return result;
}

namespace {

// The names in the cache directory (at least "." and ".."), or 0.
size_t ListNames(const BenchCache& cache) {
  DIR* listing = ::opendir(cache.cache_directory.c_str());
  if (listing == nullptr) return 0;
  size_t names = 0;
  while (::readdir(listing) != nullptr) ++names;
  ::closedir(listing);
  return names;
}

// The second file is not tried when the first one fails.
bool WriteFiles(const std::string& report, const std::string& index_file,
                const std::string& directory) {
  return WriteWhole(directory + "/result.htm", report) &&
         WriteWhole(directory + "/zevro.dat", index_file);
}

}  // namespace

std::optional<double> TimeLeastWork(const BenchCache& cache, const std::string& report,
                                    const std::string& index_file, const std::string& directory) {
  const auto start = Now();
  const int fd = ::open(cache.index_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<char> block(kReadSize);
  ssize_t got = 0;
  // The bytes are dropped; only the reading counts. The loop ends with 0 at the end of the file or
  // a negative value on an error, which is told apart below.
  while ((got = ::read(fd, block.data(), block.size())) > 0) {
  }
  ::close(fd);
  if (got < 0 || ListNames(cache) == 0 || !WriteFiles(report, index_file, directory)) {
    return std::nullopt;
  }
  return SecondsSince(start);
}

std::optional<double> TimeListing(const BenchCache& cache) {
  const auto start = Now();
  if (ListNames(cache) == 0) return std::nullopt;
  return SecondsSince(start);
}

std::optional<double> TimeWriting(const std::string& report, const std::string& index_file,
                                  const std::string& directory) {
  const auto start = Now();
  if (!WriteFiles(report, index_file, directory)) return std::nullopt;
  return SecondsSince(start);
}

// Gives the names as the directory spells them, since they are opened later; the lowered copy
// serves only the test of the ending, so INDEX.HTM is found too. A directory that cannot be opened
// gives an empty list.
std::vector<std::string> PageNames(const BenchCache& cache) {
  std::vector<std::string> pages;
  DIR* listing = ::opendir(cache.cache_directory.c_str());
  if (listing == nullptr) return pages;
  while (const dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    // tolower() is undefined for negative values, which a plain char above 127 may be, hence the
    // cast.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.ends_with(".htm") || name.ends_with(".html")) pages.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  return pages;
}

// Opens each page relative to the directory's descriptor, so the cache path is resolved once, and
// reads only the head of it. Pages that cannot be opened are skipped.
std::optional<double> TimeTitlesLeastWork(const BenchCache& cache,
                                          const std::vector<std::string>& pages) {
  const auto start = Now();
  const int dir = ::open(cache.cache_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return std::nullopt;
  char head[kTitleReadSize];
  size_t read = 0;
  for (const std::string& page : pages) {
    const int fd = ::openat(dir, page.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    // Counts a page only if it is a regular file and gave at least one byte.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::read(fd, head, sizeof head) > 0) ++read;
    ::close(fd);
  }
  ::close(dir);
  // With no page read, as with an empty list, the time would measure nothing.
  if (read == 0) return std::nullopt;
  return SecondsSince(start);
}

std::optional<double> TimeRunInProcess(const BenchProgram& program, Sift sift) {
  RunSetup setup;
  setup.env = &PosixEnv();
  setup.module_path = program.module_path;
  setup.reading.sift = sift;
  // The clock starts after the setup, so only RunScanner is timed.
  const auto start = Now();
  const int status = RunScanner(setup);
  const double seconds = SecondsSince(start);
  if (status != kExitOk) {
    std::fprintf(stderr, "scan_bench: the run in process ended with status %d\n", status);
    return std::nullopt;
  }
  return seconds;
}

// The exit status is not looked at here; it is for the caller to check.
std::optional<ChildResult> RunScannerChild(const BenchProgram& program) {
  return RunChild({program.module_path}, {.directory = program.program_directory});
}

}  // namespace zevro::bench
