// Private profile (INI) files with the platform's semantics:
// section and key names are matched without regard to case, a value is the
// text after the first '=' with surrounding blanks removed, integer reads
// take the leading decimal digits, and a write replaces the key's line in
// place (or adds it, creating the section and the file when missing) while
// keeping every other line byte for byte. Written lines end with CR LF; lines
// are read with CR LF or LF ends.
#ifndef ZEVRO_PLATFORM_PROFILE_H_
#define ZEVRO_PLATFORM_PROFILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace zevro {

// The largest settings file that is read; a larger one reads as missing.
inline constexpr size_t kMaxProfileBytes = 1 << 20;

// Pure forms over the file's text, for tests and callers that hold the text.
// The value of `key` in `section`, or nullopt when the section or key is
// missing. The first matching section and key count.
std::optional<std::string> ProfileLookup(std::string_view text, std::string_view section,
                                         std::string_view key);
// `text` with `key` in `section` set to `value`.
std::string ProfileUpdate(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view value);
// The integer form of a value: its leading decimal digits after leading
// blanks (0 when there are none); a value past the int range saturates.
int ProfileInteger(std::string_view value);

// The value, or `default_value` when the file, section or key is missing;
// either ends at its first zero byte, as the platform reads a text.
std::string GetPrivateProfileString(Env& env, std::string_view section, std::string_view key,
                                    std::string_view default_value, const std::string& path);
// The integer value, or `default_value` when the file, section or key is
// missing.
int GetPrivateProfileInt(Env& env, std::string_view section, std::string_view key,
                         int default_value, const std::string& path);
// Sets the key to `value` up to its first zero byte, replacing the file
// atomically. False when the file could not be written; the old file then
// stays as it was.
bool WritePrivateProfileString(Env& env, std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_PROFILE_H_
