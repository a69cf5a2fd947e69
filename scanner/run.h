// One run of the scanner, from the settings to the deletion of the busy
// marker: the settings are read (ReadScannerSettings), then the run goes
// from the cache index to the marker (RunScan). Everything outside the
// process comes in through RunSetup.
#ifndef ZEVRO_SCANNER_RUN_H_
#define ZEVRO_SCANNER_RUN_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "scanner/report.h"
#include "scanner/scan.h"
#include "shared/program_files.h"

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
  // How the cache index is read and searched.
  ScanReading reading;
};

// What a run takes from the settings file and the command line.
struct ScannerSettings {
  ReportOptions options;
  std::string cache_directory;
  std::string cache_index_path;  // cache_directory + "/fat.db"
  LocatedPath report;            // the result directory + "/result.htm"
  LocatedPath index_file;        // "zevro.dat" in the program directory
  LocatedPath busy_marker;       // "zevro.pro" in the program directory
};

// Reads the settings of a run: options first, then the two directories.
ScannerSettings ReadScannerSettings(const RunSetup& setup);

// The run with those settings, from the existence test of the cache index
// to the deletion of the busy marker; its exit status.
int RunScan(const RunSetup& setup, const ScannerSettings& settings);

// Runs the scanner once and returns its exit status.
int RunScanner(const RunSetup& setup);

}  // namespace zevro

#endif  // ZEVRO_SCANNER_RUN_H_
