// The plain logic of removing one URL from the browser's cache: the check of
// the text taken from the clipboard, and the removal step that finds the URL
// in the cache index, looks its position up in the index file and deletes
// the cached file named on that line. The dialog around it lives elsewhere.
//
// The removal deletes nothing whenever it cannot be sure that the line it
// found belongs to the URL:
//   - the URL must be a whole stored text: a match that is only the
//     beginning of a longer stored URL is passed over;
//   - the cache index must not have changed after the index file was
//     written (its modification time must not be later), since positions
//     would no longer match;
//   - the local name must be a plain DOS file name (no byte below 0x20,
//     none of \ / : * ? " < > |, not "." or ".."), so the path stays in the
//     cache directory; a symbolic link there is removed as a link;
//   - the path to delete may have at most 160 characters; a longer one is
//     not cut but left alone;
//   - the pairing is proven from the cache index itself, whatever the time
//     stamps say: the scanner's own scan, run over the cache index up to
//     the position found, must pair exactly the line's local name with a
//     URL at exactly that position. A line from another cache, from before
//     the cache index was rewritten, or torn, proves nothing; nor does a
//     name that the scan took from inside a URL (".../M0X.HTM"), or a URL
//     it took from inside a content type that a server sent, either of
//     which pairs a URL with the file of another page.
// None of this is reported to the user; the result value tells tests what
// happened. The one thing the user is told is a cached file that is there
// but may not be deleted (a read-only cache, a file of another user), which
// as written went unsaid although nothing was removed.
#ifndef ZEVRO_FRONTEND_LOGIC_REMOVAL_H_
#define ZEVRO_FRONTEND_LOGIC_REMOVAL_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/logic/cache_search.h"
#include "platform/env.h"
#include "platform/message_box_type.h"
#include "shared/program_files.h"
#include "shared/short_string.h"

namespace zevro {

// The clipboard text is held in 161 bytes: at most 160 characters.
inline constexpr size_t kMaxClipboardText = 160;
// The path of the file to delete is held in 161 bytes: at most 160 characters.
inline constexpr size_t kMaxRemovalPath = 160;
// What a folded clipboard text must begin with.
inline constexpr std::string_view kRemovableUrlPrefix = "HTTP://";
// The cache index in the cache directory.
// The search starts at the second byte of the cache index.
inline constexpr int64_t kRemovalSearchStart = 1;

// The message of both refusals of a clipboard text.
inline constexpr std::string_view kNoUrlText = "Kopieer alsjeblieft een URL naar het Klembord.";
inline constexpr unsigned kNoUrlType = MB_OK | MB_ICONINFORMATION;  // caption kErrorCaption

// The message of a cached file that exists but may not be deleted; the
// path follows the line break.
inline constexpr std::string_view kNotDeletedText = "Bestand kan niet worden verwijderd:\r";
inline constexpr unsigned kNotDeletedType = MB_OK | MB_ICONHAND;  // caption kErrorCaption

// Checks a clipboard text (Windows-1252 bytes, as copied; it ends at its
// first zero byte). Gives the folded text, UrlToRemove, when it begins with
// "HTTP://" after folding; nothing (refused: show the message) when it does
// not, and when it has more than kMaxClipboardText characters. Nothing is
// trimmed: a trailing space or line break stays part of the URL.
std::optional<ShortString> CheckClipboardText(std::string_view text);

enum class RemovalResult {
  kDeleted,         // the cached file named on the line is gone
  kAlreadyGone,     // the deletion failed: no entry of that name was there
  kDeleteRefused,   // the entry is there but could not be deleted (no right,
                    // a read-only file system, a directory)
  kNoCacheIndex,    // "fat.db" could not be opened for reading
  kNoIndexFile,     // the index file could not be opened or read
  kStaleIndexFile,  // the cache index is newer than the index file (or a time is unknown)
  kUrlNotFound,     // the search found no whole stored text equal to the URL
  kNoMatchingLine,  // no line of the index file carries the position found
  kBadLocalName,    // the first line with the position names no plain file
  kPathTooLong,     // cache directory, '/' and local name exceed kMaxRemovalPath
  kNotProven,       // the scan of the cache index does not pair that name with the position
};

// Removes the cached file of `url_to_remove` (folded, from
// CheckClipboardText): opens `cache_directory` + "/fat.db" for reading (as
// the scan does), searches it with `search` from offset 1 for the
// whole stored URL, and deletes `cache_directory` + "/" + the local name of
// the first line of the index file at `index_file_path` whose number equals
// the position found, once ScanPairsAt has proven that line. An index file
// path of nullopt (the location rule named no file) reads as a missing index
// file. Silent; every file is closed before it returns. When a deletion is
// tried, `*deleted_name` (if given) is the local name it was tried on.
RemovalResult RemoveCachedFile(Env& env, const std::string& cache_directory,
                               const ShortString& url_to_remove,
                               const std::optional<std::string>& index_file_path,
                               CacheIndexSearch& search, ShortString* deleted_name = nullptr);

// True when the scan of `cache_index` from its start, as the scanner runs
// it, writes the index line (`position`, `local_name`): a URL at the 1-based
// `position` paired with exactly that local name, where that name is not a
// piece of a URL-like text ("htt..." up to its zero byte) before it and the
// URL not a piece of its record's content type: the scan takes such pieces
// for a name or a URL, and pairs a URL with the file of another page. Only
// the bytes up to a little past the position are read; a failed read
// proves nothing.
bool ScanPairsAt(ReadableFile& cache_index, int64_t position, const ShortString& local_name);

// Bytes read from the index file at a time.
inline constexpr size_t kIndexReadChunk = 64 * 1024;

// The local name on the first line of an index file whose number equals
// `position`, read through in chunks of `chunk_size` (at least 1) with the
// line rules of shared/index_file.h.
struct IndexLookup {
  bool readable = true;  // false: a read failed
  bool found = false;
  ShortString local_name;
};
IndexLookup FindIndexLine(ReadableFile& index_file, int64_t position,
                          size_t chunk_size = kIndexReadChunk);

}  // namespace zevro

#endif  // ZEVRO_FRONTEND_LOGIC_REMOVAL_H_
