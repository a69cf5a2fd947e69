// The folded words (word_folding.h) of many texts, each with the rows whose
// text holds it, gathered with bounded memory however many texts there
// are: up to a budget in memory, then sorted and written to a scratch file
// as a run; Merge hands every word over in the order of its bytes, with all
// its rows ascending. The mirror's word index (word_index.h) and the
// viewer's filter over the pages' words are made from them.
//
// A run is a sequence of words in order, each written as its size, its
// bytes, the count of its rows, then the first row and each next one as
// its distance from the one before, every number a varint (seven bits a
// byte, the lowest first, the eighth bit set on every byte but a number's
// last).
#ifndef ZEVRO_EXPORTER_SEARCH_WORD_RUNS_H_
#define ZEVRO_EXPORTER_SEARCH_WORD_RUNS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scratch_file.h"

namespace zevro::exporter {

// The bytes of a run in its scratch file.
struct WordRun {
  uint64_t offset = 0;
  uint64_t size = 0;
};

// Where merged words go.
class WordSink {
 public:
  virtual ~WordSink() = default;
  // `rows` ascending and distinct; false to end the merge as failed.
  virtual bool Take(const std::string& word, const std::vector<uint32_t>& rows) = 0;
};

// Appends the words it takes to its scratch file as a new run.
class RunWriter final : public WordSink {
 public:
  explicit RunWriter(ScratchFile& scratch) : scratch_(scratch), start_(scratch.Size()) {}
  bool Take(const std::string& word, const std::vector<uint32_t>& rows) override;
  // The run written so far.
  WordRun run() const { return {start_, scratch_.Size() - start_}; }

 private:
  ScratchFile& scratch_;
  uint64_t start_;
  std::string record_;
};

// Reads the words of a run back, from its start or from the start of any
// word in it.
class RunReader {
 public:
  RunReader(ScratchFile& scratch, const WordRun& run)
      : scratch_(scratch), at_(run.offset), end_(run.offset + run.size) {}

  // Reads the next word and its rows; false at the end of the run or when
  // a read fails (`failed`).
  bool Next();
  const std::string& word() const { return word_; }
  const std::vector<uint32_t>& rows() const { return rows_; }
  bool failed() const { return failed_; }

 private:
  bool Fail();
  bool Byte(unsigned char* c);
  bool Varint(uint64_t* value);

  ScratchFile& scratch_;
  uint64_t at_;
  uint64_t end_;
  std::string block_;
  size_t next_ = 0;
  std::string word_;
  std::vector<uint32_t> rows_;
  bool failed_ = false;
};

class WordRuns {
 public:
  // Runs go to `scratch` (not owned; nullptr fails every call).
  // `memory`: about the bytes of words gathered before a run is written;
  // `merge_ways`: the runs merged at once.
  WordRuns(ScratchFile* scratch, size_t memory, size_t merge_ways);

  // Adds the words of `text` (UTF-8) to row `row`. Rows come in any order,
  // each once. False once the scratch file has failed.
  bool Add(uint32_t row, std::string_view text);

  // Hands every word gathered over to `sink`, in order: what is gathered is
  // written as a run, and the runs are merged a few at a time until one
  // merge takes them all. False when the scratch file or `sink` failed.
  bool Merge(WordSink& sink);

  // The runs written to the scratch file.
  uint64_t runs() const { return written_runs_; }

 private:
  bool Spill();
  bool MergeRuns(const std::vector<WordRun>& runs, WordSink& sink);

  // The words gathered since the last run: open addressing over one arena
  // of their bytes, and the rows of all words one after the other, so that
  // a word met again costs no allocation.
  class Gathered {
   public:
    // Adds `row` to the rows of `word`, once however often the text holds it.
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

  ScratchFile* scratch_;
  size_t memory_;
  size_t merge_ways_;
  bool failed_ = false;
  Gathered words_;
  std::vector<WordRun> runs_;
  uint64_t written_runs_ = 0;
};

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_SEARCH_WORD_RUNS_H_
