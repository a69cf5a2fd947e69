// The front end's copy of the settings and the rules of the settings
// dialog, as plain functions over an Env: loading at start-up, the tests on
// "&Ok", the directory probe, the stripping of trailing separators and the
// save.
#ifndef ZEVRO_FRONTEND_LOGIC_FRONT_END_SETTINGS_H_
#define ZEVRO_FRONTEND_LOGIC_FRONT_END_SETTINGS_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "platform/program_start.h"

namespace zevro {

// Where the front end runs: its files and the program directory come from
// the module path (the path of its executable); the scanner and the browser
// are started through `starter` (tests put a fake there).
struct FrontEndContext {
  Env* env = nullptr;
  std::string module_path;
  ProgramStarter* starter = &PosixProgramStarter();
};

// The settings state the front end owns for its whole run.
struct FrontEndSettings {
  std::string cache_directory;   // CacheDirectory
  std::string result_directory;  // ResultDirectory
  std::string browser_path;      // BrowserPath
  bool configured = false;       // Configured
};

// The probe file that ProbeDirectory creates and deletes.
inline constexpr std::string_view kProbeFileName = "/smurtz.iad";

// The settings file beside the executable, or nullopt when the location
// rule names no file.
std::optional<std::string> SettingsFilePath(std::string_view module_path);

// The start-up values: the prompts and the program directory, then, when the
// settings file exists (opens for reading and writing), the three paths
// from it (whole, as ReadPathSetting reads them) and Configured.
FrontEndSettings LoadFrontEndSettings(Env& env, std::string_view module_path);

// True when the probe file could be created in `directory` (the text as
// typed, followed by "/smurtz.iad"). The probe is deleted again at once; an
// entry of that name left behind is removed first. The probe is created
// exclusively and never through a link, and only the file created is
// deleted, so that an entry that another user puts there meanwhile is
// neither written nor removed.
bool ProbeDirectory(Env& env, const std::string& directory);

// Removes trailing '/' while the text is longer than three characters.
void StripTrailingBackslashes(std::string& text);

// What the dialog's fields and boxes show when "&Ok" is pressed, each text
// whole.
struct SettingsForm {
  std::string cache_directory;
  std::string result_directory;
  std::string browser_path;
  // Check states of "&Toon type", "&Verwerk Titel", "toon &lokale naam".
  unsigned show_type = 0;
  unsigned extract_title = 0;
  unsigned show_local_name = 0;
};

// The tests on "&Ok", each giving the message to show when it fails, or the
// empty text when it passes. A directory is probed as typed; the browser
// file passes when it is empty or a file the user may run.
std::string DirectoryError(Env& env, const std::string& directory);
std::string BrowserFileError(const std::string& path);

// Writes the form to the settings file (section "Zevro") and into the
// settings state, stripping the directories first, and sets Configured.
// The texts are written as the fields show them, not cut: only the
// program's default can be longer than the 80 characters one may type. A
// check state other than 0 or 1 writes nothing for its key; failed writes go
// unnoticed.
void SaveFrontEndSettings(Env& env, std::string_view module_path, const SettingsForm& form,
                          FrontEndSettings& settings);

}  // namespace zevro

#endif  // ZEVRO_FRONTEND_LOGIC_FRONT_END_SETTINGS_H_
