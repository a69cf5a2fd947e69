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
// pages are gathered up to a budget, then sorted and written to a scratch
// file as a run; the texts go there at once. Finish merges the runs.
#ifndef ZEVRO_EXPORTER_SEARCH_WORD_INDEX_H_
#define ZEVRO_EXPORTER_SEARCH_WORD_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

  // Where merged words go: a new run in the scratch file, or words.js.
  class Sink {
   public:
    virtual ~Sink() = default;
    virtual bool Take(const std::string& word, const std::vector<uint32_t>& rows) = 0;
  };

 private:
  struct StoredText {
    uint32_t row;
    uint32_t size;
    uint64_t offset;  // in the scratch file
  };
  struct Run {
    uint64_t offset;
    uint64_t size;
  };
  class RunReader;

  bool Spill();
  bool Write(uint32_t rows, OutputTree& tree);
  bool WriteTexts(OutputTree& tree, std::vector<uint32_t>* first_rows);
  bool Merge(const std::vector<Run>& runs, Sink& sink);

  std::unique_ptr<ScratchFile> scratch_;
  std::vector<uint32_t> text_rows_;
  WordIndexLimits limits_;
  bool failed_ = false;
  // The words gathered since the last run: open addressing over one arena
  // of their bytes, and the rows of all words one after the other, so that
  // a word met again costs no allocation.
  class Gathered {
   public:
    // Adds `row` to the rows of `word`, once however often the page holds it.
    void Add(std::string_view word, uint32_t row);
    // About the bytes it takes.
    size_t bytes() const;
    bool empty() const { return words_.empty(); }
    // Hands each word over in order with its rows ascending; false as soon
    // as `take` is.
    template <typename Take>
    bool InOrder(Take take);
    void Clear();

   private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Slot {
      uint64_t hash = 0;
      uint32_t word = kNone;  // its index in words_; kNone for a free slot
      uint32_t newest_row = 0;
    };
    struct Word {
      uint32_t offset;  // in arena_
      uint32_t size;
    };
    struct Posting {
      uint32_t word;
      uint32_t row;
    };
    void Grow();

    std::vector<Slot> slots_;  // a power of two of them, at most half used
    std::vector<Word> words_;
    std::string arena_;
    std::vector<Posting> postings_;
  };
  Gathered words_;
  std::vector<StoredText> texts_;
  std::vector<Run> runs_;
  WordIndexFigures figures_;
};

// Appends `text` (UTF-8) as a string of a script: in double quotes, with
// \ " the control characters and U+2028 U+2029 escaped.
void AppendScriptString(std::string_view text, std::string* out);

// Appends the postings of `rows` (ascending, distinct) as described above.
void AppendPostings(const std::vector<uint32_t>& rows, std::string* out);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_SEARCH_WORD_INDEX_H_
