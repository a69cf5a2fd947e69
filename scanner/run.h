// One run of the scanner, from the settings to the deletion of the busy
// marker. Everything outside the process comes in through RunSetup.
#ifndef ZEVRO_SCANNER_RUN_H_
#define ZEVRO_SCANNER_RUN_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "scanner/run_output.h"

namespace zevro {

// Exit statuses of zevscan.
inline constexpr int kExitOk = 0;              // every file operation done
inline constexpr int kExitNoCacheIndex = 1;    // no cache index (after the message)
inline constexpr int kExitFileError = 2;       // a file operation failed later on
inline constexpr int kExitAlreadyRunning = 3;  // another scan was running

struct RunSetup {
  Env* env = nullptr;
  // Path of the running executable; the program directory is its directory.
  std::string module_path;
  // Command-line arguments after the program name.
  std::vector<std::string> arguments;
  // True when another instance of the scanner holds the instance lock.
  bool previous_instance = false;
  // Shows one message box (text, caption, type) and returns when dismissed.
  std::function<void(std::string_view text, std::string_view caption, unsigned type)> message_box;
  // Told the path of the cache index looked for, before the box that says
  // there is none (exit status 1).
  std::function<void(const std::string& path)> report_no_cache_index;
  // Told the path of the file whose operation failed first (exit status 2).
  std::function<void(const std::string& path)> report_failure;
  // Whether the report and the index file are written in threads of their
  // own, beside the scan. With kNever the cache index is read in this
  // thread too, so that every file operation comes in the run's order.
  OutputThreads output_threads = OutputThreads::kWhenLarge;
};

// Runs the scanner once and returns its exit status.
int RunScanner(const RunSetup& setup);

}  // namespace zevro

#endif  // ZEVRO_SCANNER_RUN_H_
