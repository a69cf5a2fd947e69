// The rows of the viewer's table: one per record of a cache index, read
// with the exact reader (exporter/common/cache_listing.h) and handed on in
// batches, so that a window can show the first rows while the rest are
// still being read. Then the cached file of every page and text file is
// read for its text (exporter/search/page_text.h): the pages' titles, also
// in batches, and the words of all of them for the filter (page_words.h).
// No Qt: the window's thread of its own calls ReadRows and carries the
// batches over.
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

class PageWords;

// The texts are Windows-1252 bytes as stored, except `title` (UTF-8).
struct RecordRow {
  std::string url;
  std::string content_type;      // as stored, or empty
  std::string charset;           // as stored, or empty
  std::string content_encoding;  // as stored, or empty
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
  bool page = false;   // an HTML page (by type, else by name)
  bool post = false;   // a form's answer
  bool typed = false;  // the record names a content type (an empty one perhaps)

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
  // Every record is read; the cached files' texts come next.
  virtual void OnReadingTexts() = 0;
  // The words of the texts, once all are read; nullptr when no scratch
  // file could hold them.
  virtual void OnWords(std::unique_ptr<PageWords> words) = 0;
  // `done` of `total` pages of the index (then of the cached files read
  // for their texts).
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
  bool all_rows = false;  // every record of the index was read (cancelled or not)
  bool words = false;     // the words of the texts were handed on
};

// A batch is handed on once it holds this many rows, or once
// kBatchMilliseconds have gone since the last one.
inline constexpr size_t kRowsPerBatch = 4096;
inline constexpr int kBatchMilliseconds = 40;
// Reads every record of `cache_directory` (stale ones too), then the texts
// of its pages and text files (those of stale records too).
ReadResult ReadRows(Env& env, const std::string& cache_directory, RowSink& sink);

}  // namespace zevro::viewer

#endif  // ZEVRO_VIEWER_LOGIC_CACHE_ROWS_H_
