// The scan of the cache index "fat.db". The file is read as plain bytes in
// overlapping blocks and walked once with a two-state machine that pairs
// each URL ("htt...") with the local name ("M0...") met before it and with
// the first content type (a 4-byte little-endian length of 10, 11, 16 or 25
// and a non-empty text) met between the two. All three texts end at a zero
// byte, or at the end of the bytes read into the block.
//
// Each block is examined up to 200 bytes before its end, which the next
// block reads again; the last block (the read that returned fewer than
// BlockSize bytes) is examined to its last byte. So every file offset is
// examined once, in file order. A test at a position that would need a byte
// beyond the bytes read fails.
#ifndef ZEVRO_SCANNER_SCAN_H_
#define ZEVRO_SCANNER_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/env.h"
#include "shared/short_string.h"

namespace zevro {

// The block buffer, and the bytes that consecutive blocks share.
inline constexpr size_t BlockSize = 43100;
inline constexpr size_t BlockOverlap = 200;

enum class ScanState {
  kLocalName,  // "M0": looking for a local name
  kUrl,        // "http": looking for the URL of the current record
};

// One reported URL.
struct ReportEntry {
  ShortString LocalName;
  ShortString ContentType;
  ShortString Url;
};

// What the scan hands on. The calls come in the order of the cache index.
class ScanListener {
 public:
  virtual ~ScanListener() = default;
  // Every URL met: its 1-based file position and the local name before it.
  virtual void OnIndexLine(uint64_t position, const ShortString& local_name) = 0;
  // Whether the cached file of a URL is present; asked for every URL.
  virtual bool CachedFileExists(const ShortString& local_name) = 0;
  // A URL that passed the report filter.
  virtual void OnReportEntry(const ReportEntry& entry) = 0;
  // A block was read: its 0-based file offset and the bytes read. Comes
  // before the calls for the block's positions.
  virtual void OnBlock(uint64_t base, size_t bytes) {
    (void)base;
    (void)bytes;
  }

  // The scan makes these three calls; they hand the texts on as views that
  // are valid during the call, each at most 255 characters. By default they
  // fill short strings and make the three calls above; a listener that
  // works on the views overrides them and saves the copies.
  virtual void OnIndexLineText(uint64_t position, std::string_view local_name);
  virtual bool CachedFileExistsText(std::string_view local_name);
  virtual void OnReportEntryText(std::string_view local_name, std::string_view content_type,
                                 std::string_view url);

 private:
  ReportEntry texts_;  // reused by the default forms
};

// How the cache index is read.
enum class Reading {
  kAhead,   // by a thread of its own, every block, ahead of the scan
  kInTurn,  // each block when the scan comes to it, in the caller's thread
};

// Scans `cache_index` from the 0-based offset `start` in `start_state`.
// Returns false when a read of the cache index failed (the scan then ended
// there, as at the end of the file). The listener is called in the caller's
// thread; the reads come from one thread, ahead of the scan unless told.
bool ScanCacheIndex(ReadableFile& cache_index, uint64_t start, ScanState start_state,
                    ScanListener& listener);
bool ScanCacheIndex(ReadableFile& cache_index, uint64_t start, ScanState start_state,
                    ScanListener& listener, Reading reading);

}  // namespace zevro

#endif  // ZEVRO_SCANNER_SCAN_H_
