// The words of the pages and text files of the viewer's table, for its
// filter box: the same text, words and folding as zevexport search and the
// mirror's report (exporter/search/). They are gathered on the reading
// thread with bounded memory (word_runs.h) and kept in a scratch file as
// one run, in the order of their bytes; memory holds every
// kWordsPerBlock-th word and where it lies, so that a word or a prefix is
// found by reading a few blocks of the file. No Qt.
#ifndef ZEVRO_VIEWER_LOGIC_PAGE_WORDS_H_
#define ZEVRO_VIEWER_LOGIC_PAGE_WORDS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cacheindex/cache_record.h"
#include "exporter/search/snippet.h"
#include "exporter/search/word_index.h"
#include "exporter/search/word_runs.h"
#include "platform/env.h"
#include "platform/scratch_file.h"
#include "viewer/logic/cache_rows.h"

namespace zevro::viewer {

inline constexpr size_t kWordsPerBlock = 32;

// A record of the fields that tell how its cached file is read as text
// (exporter/search/page_text.h): its content type (or none), and the
// others as stored or empty; and those of a row.
cacheindex::CacheRecord TextRecord(std::optional<std::string_view> content_type,
                                   std::string_view local_name, std::string_view charset,
                                   std::string_view content_encoding);
cacheindex::CacheRecord TextRecordOf(const RecordRow& row);

// Whether the row's cached file is read for its words: a regular file of a
// page or of plain text.
bool HoldsText(const RecordRow& row);

// One flag per row of the table.
using RowSet = std::vector<bool>;

class PageWords {
 public:
  // The rows that hold every word of `search` (the last one as a prefix
  // when it says so); none for a search without words, or when the
  // scratch file cannot be read.
  RowSet RowsHolding(const exporter::SearchWords& search);

  // The rows of the table the words are of.
  size_t rows() const { return rows_; }
  // The bytes of the scratch file.
  uint64_t bytes() const { return run_.size; }

  // Every kWordsPerBlock-th word of the run, from the first.
  struct Block {
    std::string first;  // its first word
    uint64_t offset;    // in the scratch file
  };

 private:
  friend class PageWordsBuilder;
  // Marks in `rows` the rows of `word`, or of every word it begins.
  bool MarkRowsOf(const std::string& word, bool prefix, RowSet* rows);

  std::unique_ptr<ScratchFile> scratch_;
  exporter::WordRun run_;
  std::vector<Block> blocks_;
  size_t rows_ = 0;
};

// Gathers the words of the rows' texts, on one thread.
class PageWordsBuilder {
 public:
  // The scratch files go to $TMPDIR, else /tmp.
  explicit PageWordsBuilder(exporter::WordIndexLimits limits = {});

  // Adds the text (UTF-8) of row `row`; each row once, in any order.
  // False once a scratch file has failed.
  bool Add(size_t row, std::string_view text);

  // The words of a table of `rows` rows; nullptr when a scratch file
  // failed.
  std::unique_ptr<PageWords> Finish(size_t rows);

 private:
  std::unique_ptr<ScratchFile> scratch_;
  exporter::WordRuns runs_;
};

// The snippet (snippet.h) of the text of `row`'s cached file for
// `search`, read again from the file: empty when the text holds no word of
// it or the file cannot be read.
exporter::Snippet SnippetOf(Env& env, const RecordRow& row, const exporter::SearchWords& search);

}  // namespace zevro::viewer

#endif  // ZEVRO_VIEWER_LOGIC_PAGE_WORDS_H_
