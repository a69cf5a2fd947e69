// Private profile (INI) files with the platform's semantics:
// section and key names are matched without regard to case, a value is the
// text after the first '=' with surrounding blanks removed and then one pair
// of enclosing double or single quotes (a value that reading would change
// so is written in double quotes, so that it reads back whole), integer reads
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

// Reading takes the file line by line and holds one line at a time: a line
// of more than kMaxProfileLineBytes (without its line end) is skipped, as if
// it were not there, and reading goes on with the next line. Nothing else
// bounds how much of a file is read, so every key of a large file is found.
inline constexpr size_t kMaxProfileLineBytes = 64 * 1024;
// Bytes read from a settings file at a time.
inline constexpr size_t kProfileReadChunk = 64 * 1024;
// A write rewrites the whole file and so holds it whole: a larger file is
// left as it is and the write fails.
inline constexpr size_t kMaxProfileRewriteBytes = 64 << 20;

// Pure forms over the file's text, for tests and callers that hold the text.
// The value of `key` in `section`, or nullopt when the section or key is
// missing. The first matching section and key count.
std::optional<std::string> ProfileLookup(std::string_view text, std::string_view section,
                                         std::string_view key);
// The same, read from `file` line by line in chunks of `chunk_size` (at
// least 1). A read that fails ends the file there.
std::optional<std::string> ProfileLookup(ReadableFile& file, std::string_view section,
                                         std::string_view key,
                                         size_t chunk_size = kProfileReadChunk);
// `text` with `key` in `section` set to `value`. A skipped line is kept as it
// is and names no section or key here either.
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
// atomically. False when the file could not be written, and when the value
// holds a CR or LF, which no line can hold (a program directory's name may);
// the old file then stays as it was.
bool WritePrivateProfileString(Env& env, std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_PROFILE_H_
