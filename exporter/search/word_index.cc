#include "exporter/search/word_index.h"

#include <algorithm>
#include <functional>
#include <queue>

#include "exporter/search/word_folding.h"

namespace zevro::exporter {
namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kReadBlock = 64 * 1024;
constexpr size_t kFirstSlots = 1024;

void AppendVarint(uint64_t value, std::string* out) {
  while (value >= 0x80) {
    *out += static_cast<char>(0x80 | (value & 0x7F));
    value >>= 7;
  }
  *out += static_cast<char>(value);
}

void AppendDigits(uint32_t value, std::string* out) {
  for (;;) {
    const uint32_t digit = value & 31;
    value >>= 5;
    if (value == 0) {
      *out += kDigits[digit];
      return;
    }
    *out += kDigits[digit | 32];
  }
}

// `text` cut to at most `most` bytes, at the start of a character.
std::string_view CutAtChar(std::string_view text, size_t most) {
  if (text.size() <= most) return text;
  size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

void AppendScriptString(std::string_view text, std::string* out) {
  constexpr char kHex[] = "0123456789ABCDEF";
  *out += '"';
  size_t plain = 0;
  auto escape = [&](size_t at, size_t length, std::string_view with) {
    out->append(text.substr(plain, at - plain));
    out->append(with);
    plain = at + length;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"') {
      escape(i, 1, "\\\"");
    } else if (c == '\\') {
      escape(i, 1, "\\\\");
    } else if (c < 0x20) {
      const char code[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      escape(i, 1, std::string_view(code, sizeof code));
    } else if (c == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      escape(i, 3, text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029");
      i += 2;
    }
  }
  out->append(text.substr(plain));
  *out += '"';
}

void AppendPostings(const std::vector<uint32_t>& rows, std::string* out) {
  for (size_t i = 0; i < rows.size(); ++i)
    AppendDigits(i == 0 ? rows[0] : rows[i] - rows[i - 1] - 1, out);
}

// Reads a run back from the scratch file: each word with its rows.
class WordIndexWriter::RunReader {
 public:
  RunReader(ScratchFile& scratch, const Run& run)
      : scratch_(scratch), at_(run.offset), end_(run.offset + run.size) {}

  // Reads the next word and its rows; false at the end of the run or when
  // a read fails (`failed`).
  bool Next() {
    uint64_t size = 0;
    if (!Varint(&size)) return false;
    word_.clear();
    for (uint64_t i = 0; i < size; ++i) {
      unsigned char c = 0;
      if (!Byte(&c)) return Fail();
      word_ += static_cast<char>(c);
    }
    uint64_t count = 0;
    if (!Varint(&count) || count == 0) return Fail();
    rows_.clear();
    uint64_t row = 0;
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t step = 0;
      if (!Varint(&step)) return Fail();
      row = i == 0 ? step : row + step;
      rows_.push_back(static_cast<uint32_t>(row));
    }
    return true;
  }

  const std::string& word() const { return word_; }
  const std::vector<uint32_t>& rows() const { return rows_; }
  bool failed() const { return failed_; }

 private:
  bool Fail() {
    failed_ = true;
    return false;
  }

  bool Byte(unsigned char* c) {
    if (next_ == block_.size()) {
      if (at_ >= end_) return false;
      block_.resize(static_cast<size_t>(std::min<uint64_t>(kReadBlock, end_ - at_)));
      const int64_t got = scratch_.ReadAt(at_, block_.data(), block_.size());
      if (got <= 0) return Fail();
      block_.resize(static_cast<size_t>(got));
      at_ += static_cast<uint64_t>(got);
      next_ = 0;
    }
    *c = static_cast<unsigned char>(block_[next_++]);
    return true;
  }

  bool Varint(uint64_t* value) {
    *value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      unsigned char c = 0;
      if (!Byte(&c)) return shift == 0 ? false : Fail();
      *value |= uint64_t{c & 0x7Fu} << shift;
      if ((c & 0x80) == 0) return true;
    }
    return Fail();
  }

  ScratchFile& scratch_;
  uint64_t at_;
  uint64_t end_;
  std::string block_;
  size_t next_ = 0;
  std::string word_;
  std::vector<uint32_t> rows_;
  bool failed_ = false;
};

namespace {

class RunSink final : public WordIndexWriter::Sink {
 public:
  explicit RunSink(ScratchFile& scratch) : scratch_(scratch), start_(scratch.Size()) {}
  bool Take(const std::string& word, const std::vector<uint32_t>& rows) override {
    record_.clear();
    AppendVarint(word.size(), &record_);
    record_ += word;
    AppendVarint(rows.size(), &record_);
    for (size_t i = 0; i < rows.size(); ++i)
      AppendVarint(i == 0 ? rows[0] : rows[i] - rows[i - 1], &record_);
    return scratch_.Append(record_);
  }
  uint64_t start() const { return start_; }

 private:
  ScratchFile& scratch_;
  uint64_t start_;
  std::string record_;
};

}  // namespace

WordIndexWriter::WordIndexWriter(std::unique_ptr<ScratchFile> scratch,
                                 std::vector<uint32_t> text_rows, WordIndexLimits limits)
    : scratch_(std::move(scratch)), text_rows_(std::move(text_rows)), limits_(limits) {
  failed_ = scratch_ == nullptr;
  limits_.texts_per_file = std::max<size_t>(1, limits_.texts_per_file);
}

std::vector<std::string> WordIndexWriter::Files() const {
  const std::string folder = std::string(kSearchFolder) + "/";
  std::vector<std::string> files = {folder + std::string(kWordsFile)};
  for (size_t k = 0; k * limits_.texts_per_file < text_rows_.size(); ++k) {
    files.push_back(folder + std::string(kTextFilePrefix) + std::to_string(k) +
                    std::string(kScriptExtension));
  }
  return files;
}

bool WordIndexWriter::Add(uint32_t row, std::string_view text) {
  if (failed_) return false;
  figures_.text_bytes += text.size();
  const std::string_view stored = CutAtChar(text, kMaxStoredText);
  texts_.push_back({row, static_cast<uint32_t>(stored.size()), scratch_->Size()});
  if (!scratch_->Append(stored)) {
    failed_ = true;
    return false;
  }
  WordReader reader(text);
  while (reader.Next()) words_.Add(reader.folded(), row);
  if (words_.bytes() > limits_.memory) return Spill();
  return true;
}

void WordIndexWriter::Gathered::Add(std::string_view word, uint32_t row) {
  if (slots_.empty()) slots_.resize(kFirstSlots);
  const uint64_t hash = std::hash<std::string_view>{}(word);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.word == kNone) {
      slot.hash = hash;
      slot.word = static_cast<uint32_t>(words_.size());
      slot.newest_row = row;
      words_.push_back({static_cast<uint32_t>(arena_.size()), static_cast<uint32_t>(word.size())});
      arena_.append(word);
      postings_.push_back({slot.word, row});
      if (words_.size() * 2 > slots_.size()) Grow();
      return;
    }
    if (slot.hash != hash) continue;
    const Word& known = words_[slot.word];
    if (known.size != word.size() || arena_.compare(known.offset, known.size, word) != 0) continue;
    if (slot.newest_row == row) return;  // the page holds it again
    slot.newest_row = row;
    postings_.push_back({slot.word, row});
    return;
  }
}

void WordIndexWriter::Gathered::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.word == kNone) continue;
    size_t i = slot.hash & mask;
    while (slots_[i].word != kNone) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

size_t WordIndexWriter::Gathered::bytes() const {
  return arena_.size() + slots_.size() * sizeof(Slot) + words_.size() * sizeof(Word) +
         postings_.size() * sizeof(Posting);
}

template <typename Take>
bool WordIndexWriter::Gathered::InOrder(Take take) {
  const std::string_view arena = arena_;
  auto text_of = [&](uint32_t word) {
    return arena.substr(words_[word].offset, words_[word].size);
  };
  // The words in order: by their first eight bytes as a number (no word
  // holds a zero byte), then by the rest.
  std::vector<std::pair<uint64_t, uint32_t>> order(words_.size());
  for (uint32_t word = 0; word < words_.size(); ++word) {
    const std::string_view text = text_of(word);
    uint64_t head = 0;
    for (size_t i = 0; i < 8; ++i) {
      head = head << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
    }
    order[word] = {head, word};
  }
  std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return text_of(a.second) < text_of(b.second);
  });
  // The rows of each word together, the words in order: counted, then put
  // in place.
  std::vector<uint32_t> start(words_.size() + 1, 0);
  for (const Posting& posting : postings_) ++start[posting.word];
  uint32_t at = 0;
  for (const auto& [head, word] : order) {
    const uint32_t count = start[word];
    start[word] = at;
    at += count;
  }
  std::vector<uint32_t> rows(postings_.size());
  {
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (const Posting& posting : postings_) rows[next[posting.word]++] = posting.row;
  }
  std::vector<uint32_t> word_rows;
  for (size_t k = 0; k < order.size(); ++k) {
    const uint32_t word = order[k].second;
    const uint32_t end = k + 1 < order.size() ? start[order[k + 1].second] : at;
    word_rows.assign(rows.begin() + start[word], rows.begin() + end);
    std::sort(word_rows.begin(), word_rows.end());
    if (!take(text_of(word), word_rows)) return false;
  }
  return true;
}

void WordIndexWriter::Gathered::Clear() {
  std::fill(slots_.begin(), slots_.end(), Slot{});
  words_.clear();
  arena_.clear();
  postings_.clear();
}

bool WordIndexWriter::Spill() {
  if (words_.empty()) return !failed_;
  RunSink sink(*scratch_);
  std::string word;
  const bool written =
      words_.InOrder([&](std::string_view text, const std::vector<uint32_t>& rows) {
        word.assign(text);
        return sink.Take(word, rows);
      });
  if (!written) {
    failed_ = true;
    return false;
  }
  runs_.push_back({sink.start(), scratch_->Size() - sink.start()});
  ++figures_.runs;
  words_.Clear();
  return true;
}

bool WordIndexWriter::Merge(const std::vector<Run>& runs, Sink& sink) {
  std::vector<std::unique_ptr<RunReader>> readers;
  for (const Run& run : runs) readers.push_back(std::make_unique<RunReader>(*scratch_, run));
  // The readers by their current word, the least first.
  auto later = [&readers](size_t a, size_t b) {
    const int order = readers[a]->word().compare(readers[b]->word());
    return order != 0 ? order > 0 : a > b;
  };
  std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heap(later);
  for (size_t i = 0; i < readers.size(); ++i) {
    if (readers[i]->Next()) {
      heap.push(i);
    } else if (readers[i]->failed()) {
      return false;
    }
  }
  std::string word;
  std::vector<uint32_t> rows;
  while (!heap.empty()) {
    word = readers[heap.top()]->word();
    rows.clear();
    while (!heap.empty() && readers[heap.top()]->word() == word) {
      const size_t i = heap.top();
      heap.pop();
      rows.insert(rows.end(), readers[i]->rows().begin(), readers[i]->rows().end());
      if (readers[i]->Next()) {
        heap.push(i);
      } else if (readers[i]->failed()) {
        return false;
      }
    }
    // The runs hold rows of pages added in any order.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (!sink.Take(word, rows)) return false;
  }
  return true;
}

bool WordIndexWriter::WriteTexts(OutputTree& tree, std::vector<uint32_t>* first_rows) {
  std::sort(texts_.begin(), texts_.end(),
            [](const StoredText& a, const StoredText& b) { return a.row < b.row; });
  const std::vector<std::string> folder = {std::string(kSearchFolder)};
  std::string text;
  std::string script;
  auto stored = texts_.begin();
  for (size_t first = 0; first < text_rows_.size(); first += limits_.texts_per_file) {
    const size_t number = first_rows->size();
    first_rows->push_back(text_rows_[first]);
    const size_t end = std::min(text_rows_.size(), first + limits_.texts_per_file);
    const uint32_t beyond = end < text_rows_.size() ? text_rows_[end] : UINT32_MAX;
    script = "zevroTexts(" + std::to_string(number) + ",[";
    for (bool first_text = true; stored != texts_.end() && stored->row < beyond; ++stored) {
      text.resize(stored->size);
      if (stored->size > 0 && scratch_->ReadAt(stored->offset, text.data(), stored->size) !=
                                  static_cast<int64_t>(stored->size)) {
        return false;
      }
      if (!first_text) script += ',';
      first_text = false;
      script += std::to_string(stored->row);
      script += ',';
      AppendScriptString(text, &script);
    }
    script += "]);\n";
    std::unique_ptr<OutputFile> out =
        tree.Create(folder, std::string(kTextFilePrefix) + std::to_string(number) +
                                std::string(kScriptExtension));
    if (out == nullptr || !out->Append(script) || !out->Commit()) return false;
  }
  return true;
}

namespace {

// The words with their postings, into words.js.
class ScriptSink final : public WordIndexWriter::Sink {
 public:
  ScriptSink(OutputFile& out, std::string head) : out_(out), buffer_(std::move(head)) {}
  bool Take(const std::string& word, const std::vector<uint32_t>& rows) override {
    if (!first_) buffer_ += ' ';
    first_ = false;
    buffer_ += word;
    buffer_ += ' ';
    AppendPostings(rows, &buffer_);
    return buffer_.size() < kReadBlock || Flush();
  }
  bool Finish() {
    buffer_ += "\");\n";
    return Flush();
  }
  uint64_t bytes() const { return bytes_; }

 private:
  bool Flush() {
    bytes_ += buffer_.size();
    const bool ok = out_.Append(buffer_);
    buffer_.clear();
    return ok;
  }

  OutputFile& out_;
  std::string buffer_;
  bool first_ = true;
  uint64_t bytes_ = 0;
};

}  // namespace

bool WordIndexWriter::Finish(uint32_t rows, OutputTree& tree) {
  if (failed_ || !Write(rows, tree)) failed_ = true;
  return !failed_;
}

bool WordIndexWriter::Write(uint32_t rows, OutputTree& tree) {
  if (!Spill()) return false;
  std::vector<uint32_t> first_rows;
  if (!WriteTexts(tree, &first_rows)) return false;
  // Merged a few runs at a time until one merge takes them all.
  std::vector<Run> runs = runs_;
  while (runs.size() > std::max<size_t>(2, limits_.merge_ways)) {
    std::vector<Run> merged;
    for (size_t at = 0; at < runs.size(); at += limits_.merge_ways) {
      const std::vector<Run> group(
          runs.begin() + static_cast<ptrdiff_t>(at),
          runs.begin() + static_cast<ptrdiff_t>(std::min(runs.size(), at + limits_.merge_ways)));
      RunSink sink(*scratch_);
      if (!Merge(group, sink)) return false;
      merged.push_back({sink.start(), scratch_->Size() - sink.start()});
    }
    runs = std::move(merged);
  }
  std::string head = "zevroWords({rows:" + std::to_string(rows) +
                     ",textBytes:" + std::to_string(figures_.text_bytes) + ",chunks:[";
  for (size_t i = 0; i < first_rows.size(); ++i) {
    if (i > 0) head += ',';
    head += std::to_string(first_rows[i]);
  }
  head += "]},\"";
  std::unique_ptr<OutputFile> out =
      tree.Create({std::string(kSearchFolder)}, std::string(kWordsFile));
  if (out == nullptr) return false;
  ScriptSink sink(*out, std::move(head));
  if (!Merge(runs, sink) || !sink.Finish() || !out->Commit()) return false;
  figures_.words_bytes = sink.bytes();
  return true;
}

}  // namespace zevro::exporter
