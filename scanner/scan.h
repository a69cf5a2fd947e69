// The scan of the cache index "fat.db". The file is read as plain bytes in
// overlapping blocks (scanner/blocks.h) and walked once with a two-state
// machine that pairs each URL ("htt...") with the local name ("M0...") met
// before it and with the first content type (a 4-byte little-endian length
// of 10, 11, 16 or 25 and a non-empty text) met between the two. All three
// texts end at a zero byte, or at the end of the bytes of their block.
//
// Each block is examined up to 200 bytes before its end, which the next
// block reads again; the last block (the read that returned fewer than
// BlockSize bytes) is examined to its last byte. So every file offset is
// examined once, in file order. A test at a position that would need a byte
// beyond the bytes of the block fails.
#ifndef ZEVRO_SCANNER_SCAN_H_
#define ZEVRO_SCANNER_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/env.h"
#include "scanner/blocks.h"
#include "scanner/sift.h"

namespace zevro {

enum class ScanState {
  kLocalName,  // "M0": looking for a local name
  kUrl,        // "http": looking for the URL of the current record
};

// One reported URL. The texts are views, valid during the call that hands
// the entry on, each of at most 255 characters.
struct ReportEntry {
  std::string_view LocalName;
  std::string_view ContentType;
  std::string_view Url;
};

// What the scan hands on, in the order of the cache index. Every text is a
// view valid during the call, of at most 255 characters.
class ScanListener {
 public:
  virtual ~ScanListener() = default;
  // A block begins: its 0-based file offset and the bytes read for it.
  // Comes before the calls for the block's positions.
  virtual void OnBlock(uint64_t base, size_t bytes) {
    (void)base;
    (void)bytes;
  }
  // Every URL met: its 1-based file position and the local name before it.
  virtual void OnIndexLine(uint64_t position, std::string_view local_name) = 0;
  // Whether the cached file of a URL is present; asked for every URL.
  virtual bool CachedFileExists(std::string_view local_name) = 0;
  // A URL that passed the report filter.
  virtual void OnReportEntry(const ReportEntry& entry) = 0;
};

// How the cache index is read and searched; the outcome is the same for
// every choice.
struct ScanReading {
  size_t piece_size = kPieceSize;  // bytes asked for by one read
  Sift sift = BestSift();
};

// Scans `cache_index` from the 0-based offset `start` in `start_state`.
// Returns false when a read of the cache index failed (the scan then ended
// there, as at the end of the file).
bool ScanCacheIndex(ReadableFile& cache_index, uint64_t start, ScanState start_state,
                    ScanListener& listener, const ScanReading& reading = {});

}  // namespace zevro

#endif  // ZEVRO_SCANNER_SCAN_H_
