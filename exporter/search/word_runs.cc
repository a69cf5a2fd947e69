/*
 * Gathers which rows hold which words, within a memory limit, and hands them to a WordSink in word
 * order. WordRuns::Add fills Gathered, a hash table; once that is over the limit, Spill writes it
 * to the scratch file as a sorted run and empties it. Merge spills the rest and joins the runs
 * through MergeRuns. RunWriter::Take and RunReader::Next are the two sides of one record format
 * and must change together. A failed write or merge sets failed_, after which Add and Spill refuse
 * to go on.
 */
#include "exporter/search/word_runs.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <queue>

#include "exporter/search/word_folding.h"

namespace zevro::exporter {
namespace {

constexpr size_t kReadBlock = 64 * 1024;
// Must be a power of two, since Gathered finds a slot by masking the hash with the size less one.
constexpr size_t kFirstSlots = 1024;

// Seven bits a byte, the lowest first, with the top bit set when more follow: 300 becomes AC 02.
void AppendVarint(uint64_t value, std::string* out) {
  while (value >= 0x80) {
    *out += static_cast<char>(0x80 | (value & 0x7F));
    value >>= 7;
  }
  *out += static_cast<char>(value);
}

}  // namespace

// A record is the word's length, its bytes, the number of rows, the first row and then the
// distances. "cat" in rows 3, 4, 10 is 3, "cat", 3, 3, 1, 6. Unlike the postings of words.js, the
// distances are not lessened by one.
bool RunWriter::Take(const std::string& word, const std::vector<uint32_t>& rows) {
  record_.clear();
  AppendVarint(word.size(), &record_);
  record_ += word;
  AppendVarint(rows.size(), &record_);
  for (size_t i = 0; i < rows.size(); ++i)
    AppendVarint(i == 0 ? rows[0] : rows[i] - rows[i - 1], &record_);
  return scratch_.Append(record_);
}

// False means either the end of the run or a failure, and callers ask failed() to tell them apart.
// Only an end before the first byte of a record is a proper end; one inside a record is a failure,
// as is a word without rows.
bool RunReader::Next() {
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

bool RunReader::Fail() {
  failed_ = true;
  return false;
}

bool RunReader::Byte(unsigned char* c) {
  if (next_ == block_.size()) {
    if (at_ >= end_) return false;
    // The read stops at the end of this run, because the scratch file may go on with other data.
    block_.resize(static_cast<size_t>(std::min<uint64_t>(kReadBlock, end_ - at_)));
    const int64_t got = scratch_.ReadAt(at_, block_.data(), block_.size());
    if (got <= 0) return Fail();
    // A read may bring less than was asked for; the block shrinks to what came, and the next
    // refill goes on from there.
    block_.resize(static_cast<size_t>(got));
    at_ += static_cast<uint64_t>(got);
    next_ = 0;
  }
  *c = static_cast<unsigned char>(block_[next_++]);
  return true;
}

// Takes at most ten bytes, enough for 64 bits; a tenth that still announces another is a failure.
bool RunReader::Varint(uint64_t* value) {
  *value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    unsigned char c = 0;
    // No byte at all may just be the end of the run, so it is not marked as a failure here. Byte
    // marks a failed read itself.
    if (!Byte(&c)) return shift == 0 ? false : Fail();
    *value |= uint64_t{c & 0x7Fu} << shift;
    if ((c & 0x80) == 0) return true;
  }
  return Fail();
}

// At least two runs are merged at once, since merging one at a time would never lessen their
// number in Merge.
WordRuns::WordRuns(ScratchFile* scratch, size_t memory, size_t merge_ways)
    : scratch_(scratch), memory_(memory), merge_ways_(std::max<size_t>(2, merge_ways)) {
  failed_ = scratch_ == nullptr;
}

bool WordRuns::Add(uint32_t row, std::string_view text) {
  if (failed_) return false;
  WordReader reader(text);
  while (reader.Next()) words_.Add(reader.folded(), row);
  // The limit is checked after a whole text, so one text's words all go into the same run, and
  // memory may pass the limit by what that text adds.
  if (words_.bytes() > memory_) return Spill();
  return true;
}

// Open addressing with linear probing. A slot holds the word's number, its hash and the newest row
// it was seen in; the bytes lie in `arena_`. Comparing with the newest row alone is enough to list
// a row once per word, as long as a row's text is added in one go.
void WordRuns::Gathered::Add(std::string_view word, uint32_t row) {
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
      // At most half the slots stay filled, so a probe always meets an empty one. With 1024 slots
      // the 513th word doubles them. `slot` is not valid after Grow, which replaces the vector it
      // refers to.
      if (words_.size() * 2 > slots_.size()) Grow();
      return;
    }
    if (slot.hash != hash) continue;
    const Word& known = words_[slot.word];
    if (known.size != word.size() || arena_.compare(known.offset, known.size, word) != 0) continue;
    if (slot.newest_row == row) return;  // the text holds it again
    slot.newest_row = row;
    postings_.push_back({slot.word, row});
    return;
  }
}

// The words are distinct and their hashes kept, so they are placed again without being hashed or
// compared.
void WordRuns::Gathered::Grow() {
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

size_t WordRuns::Gathered::bytes() const {
  return arena_.size() + slots_.size() * sizeof(Slot) + words_.size() * sizeof(Word) +
         postings_.size() * sizeof(Posting);
}

// Calls `take` for each word in byte order with its rows ascending, and stops with false as soon
// as `take` returns false.
template <typename Take>
bool WordRuns::Gathered::InOrder(Take take) {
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
      // Shorter words are filled up with zeros and so come before the longer ones they begin:
      // "caf" gives 0x6361660000000000, "cafe" 0x6361666500000000.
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
  // `start` first holds each word's count. The loop after turns it into the place of the word's
  // first row: counts of 2 and 3, in word order, become 0 and 2, with `at` ending at 5.
  for (const Posting& posting : postings_) ++start[posting.word];
  uint32_t at = 0;
  for (const auto& [head, word] : order) {
    const uint32_t count = start[word];
    start[word] = at;
    at += count;
  }
  std::vector<uint32_t> rows(postings_.size());
  {
    // `next` moves on as rows are put in place, while `start` keeps the beginnings for the loop
    // below.
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (const Posting& posting : postings_) rows[next[posting.word]++] = posting.row;
  }
  std::vector<uint32_t> word_rows;
  for (size_t k = 0; k < order.size(); ++k) {
    const uint32_t word = order[k].second;
    const uint32_t end = k + 1 < order.size() ? start[order[k + 1].second] : at;
    word_rows.assign(rows.begin() + start[word], rows.begin() + end);
    // Texts come in any row order, but RunWriter::Take writes distances and needs the rows
    // ascending.
    std::sort(word_rows.begin(), word_rows.end());
    if (!take(text_of(word), word_rows)) return false;
  }
  return true;
}

void WordRuns::Gathered::Clear() {
  std::fill(slots_.begin(), slots_.end(), Slot{});
  words_.clear();
  arena_.clear();
  postings_.clear();
}

// With nothing gathered no run is written, and that counts as success. The words are cleared only
// after their run has been written and noted.
bool WordRuns::Spill() {
  if (failed_) return false;
  if (words_.empty()) return true;
  RunWriter writer(*scratch_);
  std::string word;
  const bool written =
      words_.InOrder([&](std::string_view text, const std::vector<uint32_t>& rows) {
        word.assign(text);
        return writer.Take(word, rows);
      });
  if (!written) {
    failed_ = true;
    return false;
  }
  runs_.push_back(writer.run());
  ++written_runs_;
  words_.Clear();
  return true;
}

// The heap holds the numbers of the readers that still have a record, ordered by their current
// word. The words must be in the same byte order as InOrder gives them, or equal words would not
// meet here.
bool WordRuns::MergeRuns(const std::vector<WordRun>& runs, WordSink& sink) {
  std::vector<std::unique_ptr<RunReader>> readers;
  for (const WordRun& run : runs) readers.push_back(std::make_unique<RunReader>(*scratch_, run));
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
    // A copy, because Next replaces the word its reader holds.
    word = readers[heap.top()]->word();
    rows.clear();
    while (!heap.empty() && readers[heap.top()]->word() == word) {
      const size_t i = heap.top();
      // The reader leaves the heap before Next changes its word; changing it in place would break
      // the heap's order.
      heap.pop();
      rows.insert(rows.end(), readers[i]->rows().begin(), readers[i]->rows().end());
      if (readers[i]->Next()) {
        heap.push(i);
      } else if (readers[i]->failed()) {
        return false;
      }
    }
    // The runs hold rows of texts added in any order.
    std::sort(rows.begin(), rows.end());
    // The sink needs distinct rows: for two equal neighbours AppendPostings would compute 0 - 1
    // and wrap.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (!sink.Take(word, rows)) return false;
  }
  return true;
}

// With the default of 64 ways, 150 runs become 3, which the last merge hands to `sink`. If no
// words were added there are no runs, and the sink is never called.
bool WordRuns::Merge(WordSink& sink) {
  if (!Spill()) return false;
  // Merged a few runs at a time until one merge takes them all.
  std::vector<WordRun> runs = runs_;
  while (runs.size() > merge_ways_) {
    std::vector<WordRun> merged;
    for (size_t at = 0; at < runs.size(); at += merge_ways_) {
      const std::vector<WordRun> group(
          runs.begin() + static_cast<ptrdiff_t>(at),
          runs.begin() + static_cast<ptrdiff_t>(std::min(runs.size(), at + merge_ways_)));
      // The joined run is appended to the scratch file that the group is being read from.
      RunWriter writer(*scratch_);
      if (!MergeRuns(group, writer)) {
        failed_ = true;
        return false;
      }
      merged.push_back(writer.run());
    }
    runs = std::move(merged);
  }
  if (!MergeRuns(runs, sink)) {
    failed_ = true;
    return false;
  }
  return true;
}

}  // namespace zevro::exporter
