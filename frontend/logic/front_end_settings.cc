/*
 * Loads, checks and saves the front end's settings. Loading starts from defaults and replaces the
 * paths only when the settings file exists. The checks return a message, or an empty text for a
 * pass, and change no settings. Saving writes the form to the file and copies its paths into the
 * caller's settings state, so both hold the same stripped directories.
 */
#include "frontend/logic/front_end_settings.h"

#include "platform/profile.h"
#include "platform/runnable_file.h"
#include "shared/program_files.h"
#include "shared/settings.h"

namespace zevro {
namespace {

constexpr std::string_view kDirectoryNotFound = "Map niet gevonden:\r";
constexpr std::string_view kFileNotFound = "Bestand niet gevonden:\r";

}  // namespace

std::optional<std::string> SettingsFilePath(std::string_view module_path) {
  return ProgramFilePathFor(module_path, kSettingsFileName).file;
}

FrontEndSettings LoadFrontEndSettings(Env& env, std::string_view module_path) {
  FrontEndSettings settings;
  // The defaults are set before the file is looked for: they are the whole result when there is
  // none, and otherwise each is passed to ReadPathSetting along with its key.
  settings.result_directory = ProgramFilePathFor(module_path, "").text;
  settings.cache_directory = std::string(kCacheDirectoryPrompt);
  settings.browser_path = std::string(kBrowserPathPrompt);
  std::optional<std::string> path = SettingsFilePath(module_path);
  if (!path || !FileExists(env, *path)) {
    settings.configured = false;
    return settings;
  }
  settings.configured = true;
  settings.cache_directory =
      ReadPathSetting(env, *path, kCacheDirectoryKey, settings.cache_directory);
  settings.result_directory =
      ReadPathSetting(env, *path, kResultDirectoryKey, settings.result_directory);
  settings.browser_path = ReadPathSetting(env, *path, kBrowserPathKey, settings.browser_path);
  return settings;
}

bool ProbeDirectory(Env& env, const std::string& directory) {
  std::string probe = directory + std::string(kProbeFileName);
  // A probe left behind is replaced: removed first (a link as a link), then
  // created anew, exclusively, so that an entry put there in between by
  // someone else is never written through; only the file created is removed.
  env.Delete(probe);
  return env.CreateProbe(probe);
}

// The length test comes first, so an empty text never reaches back(). "/tmp//" becomes "/tmp",
// while "/a/" has three characters and keeps its slash, as does the root "/".
void StripTrailingBackslashes(std::string& text) {
  while (text.size() > 3 && text.back() == '/') text.pop_back();
}

std::string DirectoryError(Env& env, const std::string& directory) {
  if (ProbeDirectory(env, directory)) return {};
  return std::string(kDirectoryNotFound) + directory;
}

std::string BrowserFileError(const std::string& path) {
  if (path.empty() || IsRunnableFile(path)) return {};
  return std::string(kFileNotFound) + path;
}

void SaveFrontEndSettings(Env& env, std::string_view module_path, const SettingsForm& form,
                          FrontEndSettings& settings) {
  const std::optional<std::string> path = SettingsFilePath(module_path);
  // Without a path nothing is written, yet the settings state still takes the form's values.
  auto write = [&](std::string_view key, std::string_view value) {
    if (path) WritePrivateProfileString(env, kSettingsSection, key, value, *path);
  };
  settings.cache_directory = form.cache_directory;
  // Stripped in the settings state before the write, so the file and the running program get the
  // same text; the form itself stays as typed.
  StripTrailingBackslashes(settings.cache_directory);
  write(kCacheDirectoryWriteKey, settings.cache_directory);
  settings.result_directory = form.result_directory;
  StripTrailingBackslashes(settings.result_directory);
  write(kResultDirectoryWriteKey, settings.result_directory);
  settings.browser_path = form.browser_path;
  write(kBrowserPathKey, settings.browser_path);
  // These three go to the file only; FrontEndSettings has no fields for them.
  const std::pair<std::string_view, unsigned> options[] = {
      {kShowTypeKey, form.show_type},
      {kExtractTitleKey, form.extract_title},
      {kShowLocalNameKey, form.show_local_name},
  };
  for (const auto& [key, state] : options) {
    // A box in the indeterminate state (2) leaves the key's stored value as it was.
    if (state == 0 || state == 1) write(key, state == 1 ? "1" : "0");
  }
  settings.configured = true;
}

}  // namespace zevro
