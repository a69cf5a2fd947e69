// The rows of the viewer's table: one per record of a cache index, read
// with the exact reader (exporter/common/cache_listing.h) and handed on in
// batches, so that a window can show the first rows while the rest are
// still being read. Then, for the pages whose cached file is there, their
// titles, also in batches. No Qt: the window's thread of its own calls
// ReadRows and carries the batches over.
#ifndef ZEVRO_VIEWER_LOGIC_CACHE_ROWS_H_
#define ZEVRO_VIEWER_LOGIC_CACHE_ROWS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"

namespace zevro::viewer {

// The texts are Windows-1252 bytes as stored, except `title` (UTF-8).
struct RecordRow {
  std::string url;
  std::string content_type;  // as stored, or empty
  std::string charset;       // as stored, or empty
  std::string local_name;
  std::string file_path;     // the cached file as found, or empty
  std::string title;         // pages only, once read
  std::string key;           // the normalised address (url_resolver.h), or empty
  int64_t size = 0;          // the content length the record names
  int64_t file_size = -1;    // the cached file's size; -1 when it is no regular file
  int32_t last_visited = 0;  // stored seconds, 0 for none
  int32_t last_changed = 0;
  int32_t expires = 0;
  uint64_t offset = 0;        // of the key in the cache index
  bool file_present = false;  // an entry of the local name is there
  bool stale = false;
  bool page = false;  // an HTML page (by type, else by name)
  bool post = false;  // a form's answer

  bool HasFile() const { return file_size >= 0; }
};

using RowBatch = std::vector<RecordRow>;

// A title found for row `row` (its place in the order the rows came).
struct TitleOf {
  size_t row = 0;
  std::string title;
};

// What the reading tells its caller, each on the reading thread.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void OnRows(std::unique_ptr<RowBatch> rows) = 0;
  virtual void OnTitles(std::vector<TitleOf> titles) = 0;
  // `done` of `total` pages of the index (then of the pages' files).
  virtual void OnProgress(uint64_t done, uint64_t total) = 0;
  // One line per damaged part of the index, in the user's words.
  virtual void OnDamage(const std::string& line) = 0;
  // Asked between two records: true to end the reading.
  virtual bool Cancelled() = 0;
};

enum class ReadStatus { kOk, kNoIndex, kNotAHashFile, kDamaged, kCancelled };

struct ReadResult {
  ReadStatus status = ReadStatus::kOk;
  std::string index_path;
  uint64_t live = 0;
  uint64_t stale = 0;
};

// A batch is handed on once it holds this many rows, or once
// kBatchMilliseconds have gone since the last one.
inline constexpr size_t kRowsPerBatch = 4096;
inline constexpr int kBatchMilliseconds = 40;
// A page's title is looked for in this many of its first bytes.
inline constexpr size_t kTitleBytes = 16 * 1024;

// Reads every record of `cache_directory` (stale ones too), then the titles
// of its pages.
ReadResult ReadRows(Env& env, const std::string& cache_directory, RowSink& sink);

}  // namespace zevro::viewer

#endif  // ZEVRO_VIEWER_LOGIC_CACHE_ROWS_H_
