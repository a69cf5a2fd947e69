// The files of the system and where they are: every one of them lives
// beside the running executable, in the program directory, and is found by
// its bare name there.
#ifndef ZEVRO_SHARED_PROGRAM_FILES_H_
#define ZEVRO_SHARED_PROGRAM_FILES_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace zevro {

// Names as ProgramFilePath takes them: a separator, then the bare name.
inline constexpr std::string_view kSettingsFileName = "/zevro.ini";
inline constexpr std::string_view kIndexFileName = "/zevro.dat";
inline constexpr std::string_view kBusyMarkerName = "/zevro.pro";
inline constexpr std::string_view kHelpFileName = "/zevro.hlp";
inline constexpr std::string_view kScannerFileName = "/zevscan";
inline constexpr std::string_view kMessageBoxProgramName = "/zevmsgbox";  // shows zevscan's box
inline constexpr std::string_view kFrontEndFileName = "/zevrowin";
// Names in the directories that the settings name.
inline constexpr std::string_view kCacheIndexFileName = "/fat.db";  // in the cache directory
inline constexpr std::string_view kReportFileName = "/result.htm";  // in the result directory

// The module path buffer of the platform: at most 127 characters and a zero.
inline constexpr size_t kModulePathBufferSize = 128;
// Room the location rule keeps for a bare name behind the separator.
inline constexpr size_t kModuleNameRoom = 13;

// What the location rule gives for a name: the path of a file, or no file.
struct LocatedPath {
  // The path; nullopt when the rule names no file. Only this is ever
  // opened, created or deleted.
  std::optional<std::string> file;
  // The rule's result as text, which messages and the settings show: the
  // path, or, when it names no file, the directory part followed by "?".
  std::string text;
};

// The location rule applied to a given module path: the last '/' (never the
// first character) is searched from the end, and the text from it on is
// replaced by `name`, or by "?" when the separator lies too far in (index +
// 13 > 128), so that the result names no file. The rule works in a buffer
// of 128 bytes; a module path that does not fit it whole (more than 127
// bytes), an empty one (the executable's path is unknown) and one that is
// not absolute name no file either: every name then gives the directory part
// followed by "?". An empty name gives the program directory without a
// trailing separator. Whether a module path names files does not depend on
// the name: for one module path every name gives a file, or none does.
LocatedPath ProgramFilePathFor(std::string_view module_path, std::string_view name);

// True for a local name from the cache index that can only name an entry of
// the directory it is joined to: a plain DOS file name, not empty, not "."
// or "..", with no byte below 0x20 and none of \ / : * ? " < > |. Any other
// name names no file: it is never read or deleted.
bool IsPlainDosFileName(std::string_view name);

// ProgramFilePathFor applied to the path of the running executable.
LocatedPath ProgramFilePath(std::string_view name);

// True when `path` can be opened for reading and writing (closed again at
// once); the empty path is true. No message on failure.
bool FileExists(Env& env, const std::string& path);

// The cache index "fat.db" is only a regular file, and a link there is
// followed only when its target stays inside the cache directory, so that
// no name in the cache leads the scan or a removal to another file. It is
// only ever read, so it is opened, and tested, for reading alone: a cache on
// a read-only mount or disk, or a fat.db without write permission, is a
// cache all the same (FileExists, which asks for writing too, is not used
// for it). CacheIndexExists tells a failure of the system (kFailed: no file
// descriptor left, an input/output error) from the absence of a usable
// cache index (kNoFile).
std::unique_ptr<ReadableFile> OpenCacheIndex(Env& env, const std::string& path,
                                             OpenError* error = nullptr);
OpenError CacheIndexExists(Env& env, const std::string& path);

}  // namespace zevro

#endif  // ZEVRO_SHARED_PROGRAM_FILES_H_
