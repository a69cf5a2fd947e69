// The settings file "zevro.ini": its one section, its keys as read and as
// written, and the defaults of the front end.
#ifndef ZEVRO_SHARED_SETTINGS_H_
#define ZEVRO_SHARED_SETTINGS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace zevro {

inline constexpr std::string_view kSettingsSection = "Zevro";

// Keys as both programs read them (matched without regard to case).
inline constexpr std::string_view kCacheDirectoryKey = "Cache directory";
inline constexpr std::string_view kResultDirectoryKey = "Result directory";
// Keys as the settings dialog writes them.
inline constexpr std::string_view kCacheDirectoryWriteKey = "Cache Directory";
inline constexpr std::string_view kResultDirectoryWriteKey = "Result Directory";
inline constexpr std::string_view kBrowserPathKey = "Run Netscape";
inline constexpr std::string_view kShowTypeKey = "Show type";
inline constexpr std::string_view kExtractTitleKey = "Extract Title";
inline constexpr std::string_view kShowLocalNameKey = "Show local name";

// The front end's prompts, shown while nothing is configured.
inline constexpr std::string_view kCacheDirectoryPrompt = "Vul hier het pad van de cache in";
inline constexpr std::string_view kBrowserPathPrompt = "Vul hier het pad van NETSCAPE.EXE in";

// The settings dialog's path fields take at most 80 typed characters.
inline constexpr size_t kMaxPathSetting = 80;

// Reads a path value of the section, or the default when the file or key is
// missing. Either ends at its first zero byte and is otherwise used whole: a
// path cut to 80 characters would name another directory or file (a long
// program directory saved as the default result directory, say).
std::string ReadPathSetting(Env& env, const std::string& settings_path, std::string_view key,
                            std::string_view default_value);

// Reads an option: on only when its integer value is exactly 1.
bool ReadOptionSetting(Env& env, const std::string& settings_path, std::string_view key);

}  // namespace zevro

#endif  // ZEVRO_SHARED_SETTINGS_H_
