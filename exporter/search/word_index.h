// The word index of the mirror's report, written beside it as scripts that
// a browser loads from disk (a <script> element needs no server, where a
// fetch of a file:// address is refused):
//
//   OUT_DIR/search/words.js   zevroWords({rows: N, textBytes: T, chunks:
//                             [first row of each text file, ...]},
//                             "word postings word postings ...");
//   OUT_DIR/search/text-K.js  zevroTexts(K, [row, "text", row, "text", ...]);
//
// The rows that may hold text are known before any is added, and each text
// file takes WordIndexLimits::texts_per_file of them, so that the files of
// the index are known before it is written (Files).
//
// The words are the folded words (word_folding.h) of every page's text, in
// the order of their code points, each with the rows of the report whose
// page holds it: the first row, then each next one as its distance from
// the one before less one, each number in base-64 digits of five bits, the
// lowest first, the sixth bit set on every digit but a number's last
// ("ABC...Zabc...z0123456789+/"). The texts, each page's whole text up to
// kMaxStoredText bytes, are for the snippets; the report loads a text file
// when a row of it is shown.
//
// Memory stays bounded however many pages there are: the words of the
// pages are gathered as word_runs.h says; the texts go to the scratch file
// at once. Finish merges the runs.
#ifndef ZEVRO_EXPORTER_SEARCH_WORD_INDEX_H_
#define ZEVRO_EXPORTER_SEARCH_WORD_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exporter/search/word_runs.h"
#include "platform/output_tree.h"
#include "platform/scratch_file.h"

namespace zevro::exporter {

// The folder of the index below OUT_DIR, and its files.
inline constexpr std::string_view kSearchFolder = "search";
inline constexpr std::string_view kWordsFile = "words.js";
// A text file's name: the prefix, its number, the extension.
inline constexpr std::string_view kTextFilePrefix = "text-";
inline constexpr std::string_view kScriptExtension = ".js";

// A page's text beyond this is not kept for snippets (its words are indexed
// all the same).
inline constexpr size_t kMaxStoredText = 64 * 1024;

struct WordIndexLimits {
  size_t memory = 4 * 1024 * 1024;  // about, for the words gathered before a run is written
  size_t texts_per_file = 200;      // rows of a text file
  size_t merge_ways = 64;           // runs merged at once
};

struct WordIndexFigures {
  uint64_t text_bytes = 0;   // of the pages' texts, whole
  uint64_t words_bytes = 0;  // of words.js
  uint64_t runs = 0;         // written to the scratch file
};

class WordIndexWriter {
 public:
  // `text_rows`: the rows of the report that may hold text, ascending.
  WordIndexWriter(std::unique_ptr<ScratchFile> scratch, std::vector<uint32_t> text_rows,
                  WordIndexLimits limits = {});

  // The files of the index below OUT_DIR ("search/words.js", ...).
  std::vector<std::string> Files() const;

  // Adds the text of report row `row`, one of the text rows (rows come in
  // any order, each once). False once the scratch file has failed.
  bool Add(uint32_t row, std::string_view text);

  // Writes the index of a report of `rows` rows into `tree`; false when a
  // file could not be written or the scratch file failed.
  bool Finish(uint32_t rows, OutputTree& tree);

  // False once the scratch file has failed.
  bool ok() const { return !failed_; }
  const WordIndexFigures& figures() const { return figures_; }

 private:
  struct StoredText {
    uint32_t row;
    uint32_t size;
    uint64_t offset;  // in the scratch file
  };

  bool Write(uint32_t rows, OutputTree& tree);
  bool WriteTexts(OutputTree& tree, std::vector<uint32_t>* first_rows);

  std::unique_ptr<ScratchFile> scratch_;
  std::vector<uint32_t> text_rows_;
  WordIndexLimits limits_;
  bool failed_ = false;
  WordRuns words_;
  std::vector<StoredText> texts_;
  WordIndexFigures figures_;
};

// Appends `text` (UTF-8) as a string of a script: in double quotes, with
// \ " the control characters and U+2028 U+2029 escaped.
void AppendScriptString(std::string_view text, std::string* out);

// Appends the postings of `rows` (ascending, distinct) as described above.
void AppendPostings(const std::vector<uint32_t>& rows, std::string* out);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_SEARCH_WORD_INDEX_H_
