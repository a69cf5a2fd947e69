#include "scanner/run.h"

#include <memory>
#include <optional>
#include <string>

#include "platform/message_box_type.h"
#include "scanner/run_output.h"
#include "scanner/scan.h"
#include "shared/busy_marker.h"
#include "shared/settings.h"

namespace zevro {
namespace {

constexpr std::string_view kDefaultCacheDirectory = "cache";
constexpr std::string_view kNoCacheIndexText = "Geen Cache gevonden !\rZevro instellen aub.";
constexpr std::string_view kNoCacheIndexCaption = "Zevro 1.0";
constexpr unsigned kNoCacheIndexType = MB_OK | MB_ICONHAND;

}  // namespace

ScannerSettings ReadScannerSettings(const RunSetup& setup) {
  Env& env = *setup.env;
  // The default cache directory comes from the first argument.
  std::string default_cache(kDefaultCacheDirectory);
  if (!setup.arguments.empty()) default_cache = setup.arguments[0] + "/" + default_cache;

  const LocatedPath program_directory = ProgramFilePathFor(setup.module_path, "");
  const std::optional<std::string> settings_path =
      ProgramFilePathFor(setup.module_path, kSettingsFileName).file;
  auto read_option = [&](std::string_view key) {
    return settings_path && ReadOptionSetting(env, *settings_path, key);
  };
  // A default is used whole: cut, it would name another directory.
  auto read_path = [&](std::string_view key, std::string_view default_value) {
    return settings_path ? ReadPathSetting(env, *settings_path, key, default_value)
                         : std::string(default_value);
  };
  ScannerSettings settings;
  settings.options.ShowLocalName = read_option(kShowLocalNameKey);
  settings.options.ShowType = read_option(kShowTypeKey);
  settings.options.ExtractTitle = read_option(kExtractTitleKey);
  settings.cache_directory = read_path(kCacheDirectoryKey, default_cache);
  settings.cache_index_path = settings.cache_directory + std::string(kCacheIndexFileName);
  // A program directory that names no file has no settings either: its
  // text is the result directory, and the report names no file.
  settings.report = {std::nullopt, read_path(kResultDirectoryKey, program_directory.text)};
  if (program_directory.file) {
    settings.report.text += kReportFileName;
    settings.report.file = settings.report.text;
  }
  settings.index_file = ProgramFilePathFor(setup.module_path, kIndexFileName);
  settings.busy_marker = ProgramFilePathFor(setup.module_path, kBusyMarkerName);
  return settings;
}

int RunScan(const RunSetup& setup, const ScannerSettings& settings) {
  Env& env = *setup.env;
  const std::string& cache_index_path = settings.cache_index_path;

  // No cache index: the one message, and nothing else happens. An open
  // that failed for another reason is a failed file operation instead.
  const OpenError existence = CacheIndexExists(env, cache_index_path);
  if (existence == OpenError::kNoFile) {
    if (setup.report_no_cache_index) setup.report_no_cache_index(cache_index_path);
    if (setup.message_box) {
      setup.message_box(kNoCacheIndexText, kNoCacheIndexCaption, kNoCacheIndexType);
    }
    return kExitNoCacheIndex;
  }

  RunOutput output(env, settings.cache_directory, settings.options);
  // The cache index is opened, then the report and the index file are
  // created; each that fails is a failed file operation of the run.
  std::unique_ptr<ReadableFile> cache_index =
      existence == OpenError::kNone ? OpenCacheIndex(env, cache_index_path) : nullptr;
  if (cache_index == nullptr) output.Fail(cache_index_path);
  output.OpenReport(settings.report);
  output.OpenIndexFile(settings.index_file);

  // The report's header, a line in both files for each URL of the cache
  // index, the report's footer; then both files are closed.
  output.WriteReportHeader(env.Today());
  if (cache_index != nullptr &&
      !ScanCacheIndex(*cache_index, 0, ScanState::kLocalName, output, setup.reading)) {
    output.Fail(cache_index_path);
  }
  cache_index.reset();
  output.WriteReportFooter();
  output.Close();  // the report, then the index file
  // A look-up in the cache directory that failed for a reason of the system
  // counted its file as absent or its title as empty, as a failed search
  // does, and the run went on; it is a failed operation all the same.
  if (output.cached_files_failed()) output.Fail(settings.cache_directory);

  // The very last step: the front end takes the marker's end as the
  // scan's end, so every file is closed before it goes. A marker that stays
  // keeps the front end waiting: that is a failed operation too.
  const bool marker_stays =
      settings.busy_marker.file && !DeleteBusyMarker(env, *settings.busy_marker.file);

  if (output.failed() || marker_stays) {
    if (setup.report_failure) {
      setup.report_failure(output.failed() ? output.failed_path() : settings.busy_marker.text);
    }
    return kExitFileError;
  }
  return kExitOk;
}

int RunScanner(const RunSetup& setup) {
  // Another scan runs: end at once, touching nothing.
  if (setup.previous_instance) return kExitAlreadyRunning;
  return RunScan(setup, ReadScannerSettings(setup));
}

}  // namespace zevro
