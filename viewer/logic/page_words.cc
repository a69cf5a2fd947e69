/*
 * Builds a word index in a scratch file and answers which rows hold given words. The builder
 * gathers words in runs in one scratch file; Finish merges them through BlockWriter into a second
 * one, which PageWords then owns along with a list of block starts in memory. A lookup searches
 * that list and reads the file onward from there. The TextRecord functions describe a cached file
 * in one way for choosing it, for reading its words and for its snippet.
 */
#include "viewer/logic/page_words.h"

#include <algorithm>

#include "exporter/search/page_text.h"

namespace zevro::viewer {
namespace {

std::optional<std::string> Field(std::string_view text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// Writes the merged words as one run, and notes where each block begins.
class BlockWriter final : public exporter::WordSink {
 public:
  BlockWriter(ScratchFile& scratch, std::vector<PageWords::Block>* blocks)
      : scratch_(scratch), writer_(scratch), blocks_(blocks) {}

  bool Take(const std::string& word, const std::vector<uint32_t>& rows) override {
    // The size is taken before the word goes to the writer, since MarkRowsOf starts to read at
    // this offset and relies on finding this word first. Words 0, 32 and 64 begin blocks, so 70
    // words give three.
    if (words_++ % kWordsPerBlock == 0) blocks_->push_back({word, scratch_.Size()});
    return writer_.Take(word, rows);
  }
  exporter::WordRun run() const { return writer_.run(); }

 private:
  ScratchFile& scratch_;
  exporter::RunWriter writer_;
  std::vector<PageWords::Block>* blocks_;
  size_t words_ = 0;
};

}  // namespace

cacheindex::CacheRecord TextRecord(std::optional<std::string_view> content_type,
                                   std::string_view local_name, std::string_view charset,
                                   std::string_view content_encoding) {
  cacheindex::CacheRecord record;
  // An empty content type stays set, unlike the fields below, where Field() turns empty into none.
  if (content_type) record.content_type = std::string(*content_type);
  record.local_name = Field(local_name);
  record.charset = Field(charset);
  record.content_encoding = Field(content_encoding);
  return record;
}

cacheindex::CacheRecord TextRecordOf(const RecordRow& row) {
  return TextRecord(row.typed ? std::optional<std::string_view>(row.content_type) : std::nullopt,
                    row.local_name, row.charset, row.content_encoding);
}

bool HoldsText(const RecordRow& row) {
  return row.HasFile() && exporter::TextKindOf(TextRecordOf(row)) != exporter::TextKind::kNone;
}

// Marks the first word's rows in `held` and narrows them with each further word. If "red" is in
// rows 1 and 4, and words beginning with "ca" in 4 and 7, row 4 is left. A failed read gives no
// rows at all, not a partly narrowed set.
RowSet PageWords::RowsHolding(const exporter::SearchWords& search) {
  RowSet held(rows_, false);
  if (search.words.empty()) return held;
  RowSet these(rows_, false);
  for (size_t i = 0; i < search.words.size(); ++i) {
    const bool prefix = search.last_is_prefix && i + 1 == search.words.size();
    RowSet& marked = i == 0 ? held : these;
    std::fill(marked.begin(), marked.end(), false);
    if (!MarkRowsOf(search.words[i], prefix, &marked)) return RowSet(rows_, false);
    if (i > 0) {
      for (size_t row = 0; row < rows_; ++row) held[row] = held[row] && these[row];
    }
  }
  return held;
}

// False means that the file could not be read; a word that is not found is true with no row
// marked.
bool PageWords::MarkRowsOf(const std::string& word, bool prefix, RowSet* rows) {
  if (blocks_.empty()) return true;
  // The last block that begins at or before the word; the words it begins
  // all come at or after that.
  auto block = std::upper_bound(blocks_.begin(), blocks_.end(), word,
                                [](const std::string& w, const Block& b) { return w < b.first; });
  // With blocks beginning at "apple", "kiwi" and "pear", "lemon" finds "pear" and steps back to
  // "kiwi". A word before "apple" stays at the first block and ends at its first word.
  if (block != blocks_.begin()) --block;
  // The reader gets everything up to the end of the run, not one block, as the words of a prefix
  // may cross into later blocks.
  exporter::RunReader reader(*scratch_, {block->offset, run_.offset + run_.size - block->offset});
  while (reader.Next()) {
    const std::string& found = reader.word();
    const bool match = prefix ? found.starts_with(word) : found == word;
    if (match) {
      for (const uint32_t row : reader.rows()) {
        if (row < rows->size()) (*rows)[row] = true;
      }
      // A whole word stands once in the merged run, while a prefix goes on to the next word.
      if (!prefix) return true;
    } else if (found > word) {
      // The words come in the order of their bytes, so past this point none can match, for a
      // prefix either.
      return true;
    }
  }
  return !reader.failed();
}

// scratch_ is declared before runs_ and so is set first; runs_ needs its pointer here.
PageWordsBuilder::PageWordsBuilder(exporter::WordIndexLimits limits)
    : scratch_(OpenScratchFile(std::string())),
      runs_(scratch_.get(), limits.memory, limits.merge_ways) {}

bool PageWordsBuilder::Add(size_t row, std::string_view text) {
  return runs_.Add(static_cast<uint32_t>(row), text);
}

std::unique_ptr<PageWords> PageWordsBuilder::Finish(size_t rows) {
  auto words = std::make_unique<PageWords>();
  words->rows_ = rows;
  words->scratch_ = OpenScratchFile(std::string());
  if (words->scratch_ == nullptr) return nullptr;
  BlockWriter writer(*words->scratch_, &words->blocks_);
  // The blocks are filled during the merge, and the writer knows the run's place and size only
  // after it.
  if (!runs_.Merge(writer)) return nullptr;
  words->run_ = writer.run();
  // The runs are merged: their file goes.
  scratch_.reset();
  return words;
}

exporter::Snippet SnippetOf(Env& env, const RecordRow& row, const exporter::SearchWords& search) {
  if (!row.HasFile()) return {};
  bool unreadable = false;
  const std::optional<exporter::PageText> text =
      exporter::CachedFileText(env, row.file_path, TextRecordOf(row), &unreadable);
  if (!text) return {};
  return exporter::MakeSnippet(text->text, search);
}

}  // namespace zevro::viewer
