// Helpers for the tests of zevexport mirror and warc: caches written through
// the real library, the mirror's report read back as a user sees it, a
// hostile cache, and the npm packages that read what zevexport writes.
#ifndef ZEVRO_TESTS_ARCHIVE_ARCHIVE_FIXTURE_H_
#define ZEVRO_TESTS_ARCHIVE_ARCHIVE_FIXTURE_H_

#include <optional>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tools/dbcache/cache_entry.h"
#include "tools/dbcache/used_cache.h"

namespace zevro::archive {

// One row of the mirror's report, its texts with their references decoded.
struct ReportedRow {
  std::string title;
  std::string url;   // UTF-8
  std::string href;  // the link to the copy, or empty
  std::string type;
  std::string size;
  std::string visited;
  std::string changed;
  std::string present;  // "ja" or "nee"
};

// The rows of the report at `path`; false in `ok` when a row is not in the
// report's own form.
std::vector<ReportedRow> ReadReport(const std::string& path, bool* ok);

// `text` with the character references &amp; &lt; &gt; &quot; &#39; decoded.
std::string DecodeReferences(const std::string& text);

// A path below OUT_DIR from a link of the report (or a page): percent-escapes
// decoded.
std::string DecodePercent(const std::string& href);

// Writes a used cache of `records` records with the linked site
// (tools/dbcache/linked_site.h) into `directory` through the real library;
// nullopt, with the reason, when it fails.
std::optional<dbcache::UsedCacheSummary> WriteLinkedCache(const std::string& directory,
                                                          uint64_t records, uint64_t seed,
                                                          std::string* error);

// A record of a cache written by WriteCache, and its cached file.
struct CacheRecordFile {
  dbcache::CacheEntry entry;
  std::optional<std::string> file;  // written under the local name when given
};

// Writes `directory`/fat.db through the real library with one pair per
// record, and the cached files. False, with the reason, when it fails.
bool WriteCache(const std::string& directory, const std::vector<CacheRecordFile>& records,
                std::string* error);

// A cache of hostile addresses, local names, types and pages (see the .cc),
// every record with a local name M0xxxxxx.EXT unless it is one of the
// hostile local names.
std::vector<CacheRecordFile> HostileRecords();

// The folder the npm packages were installed into, or nullopt with the
// reason when they are not there.
std::optional<std::string> NodeModules(std::string* why);

// Runs `node SCRIPT ARGS...` (a script of this folder) with the packages;
// without them, status -1 and the reason in `err`.
ProgramRun RunNode(const std::string& script, const std::vector<std::string>& args);

}  // namespace zevro::archive

#endif  // ZEVRO_TESTS_ARCHIVE_ARCHIVE_FIXTURE_H_
