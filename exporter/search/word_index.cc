/*
 * Writes the search index as script files: the texts in numbered files and one file of words with
 * their postings. Add puts a text's cut copy in the scratch file and hands the whole text to
 * WordRuns, which shares that file. Finish then calls Write, where WriteTexts makes the text files
 * and WordRuns::Merge feeds the sorted words to ScriptSink. The first failure sets failed_, and
 * Add and Finish return false from then on.
 */
#include "exporter/search/word_index.h"

#include <algorithm>

namespace zevro::exporter {
namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kReadBlock = 64 * 1024;

// Five bits at a time, the lowest first; 32 marks a digit that has another after it. 40 is 8 + 1 *
// 32, so it becomes kDigits[40] and kDigits[1], "oB".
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
  // text[end] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut would
  // split a character, so it moves back to that character's first byte.
  size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

void AppendScriptString(std::string_view text, std::string* out) {
  constexpr char kHex[] = "0123456789ABCDEF";
  *out += '"';
  // Everything before `plain` is already in `out`. Stretches that need no escape are copied whole
  // when the next escape, or the end, is reached.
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

// The rows 3, 4, 10 are written as 3, 0, 5, "DAF". The rows must rise strictly, because an equal
// or smaller one would wrap the unsigned difference.
void AppendPostings(const std::vector<uint32_t>& rows, std::string* out) {
  for (size_t i = 0; i < rows.size(); ++i)
    AppendDigits(i == 0 ? rows[0] : rows[i] - rows[i - 1] - 1, out);
}

// `words_` takes the scratch file's pointer and the limits from the members, not the parameters,
// and so must stay declared after both. It is also destroyed before the file it points to.
WordIndexWriter::WordIndexWriter(std::unique_ptr<ScratchFile> scratch,
                                 std::vector<uint32_t> text_rows, WordIndexLimits limits)
    : scratch_(std::move(scratch)),
      text_rows_(std::move(text_rows)),
      limits_(limits),
      words_(scratch_.get(), limits_.memory, limits_.merge_ways) {
  failed_ = scratch_ == nullptr;
  // WriteTexts steps by this number and would not advance with zero.
  limits_.texts_per_file = std::max<size_t>(1, limits_.texts_per_file);
}

// The names and their count must match what WriteTexts creates. 450 text rows at 200 a file give
// text-0.js to text-2.js.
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
  // The offset is the file's size before the append, which is where the text will begin. It has to
  // be noted each time, as runs written by `words_` can lie between two texts.
  texts_.push_back({row, static_cast<uint32_t>(stored.size()), scratch_->Size()});
  if (!scratch_->Append(stored)) {
    failed_ = true;
    return false;
  }
  if (!words_.Add(row, text)) {
    failed_ = true;
    return false;
  }
  return true;
}

// `stored` runs on from file to file over the texts sorted by row. A text row that was never added
// is left out, and a file without any texts is still written, since Files has named it and its
// first row stands in `first_rows`.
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
    // The first row of the next file bounds this one; the last file has no next and takes what
    // remains.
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
class ScriptSink final : public WordSink {
 public:
  ScriptSink(OutputFile& out, std::string head) : out_(out), buffer_(std::move(head)) {}
  // The word needs no escaping: quotes, backslashes, control characters, U+2028 and U+2029 are all
  // breaks to word_folding.h. Spaces are too, so a space can separate words from postings.
  bool Take(const std::string& word, const std::vector<uint32_t>& rows) override {
    if (!first_) buffer_ += ' ';
    first_ = false;
    buffer_ += word;
    buffer_ += ' ';
    AppendPostings(rows, &buffer_);
    return buffer_.size() < kReadBlock || Flush();
  }
  // Closes the string and the call that the head from Write has opened, and writes what the buffer
  // still holds.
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

// The text files come first because the head of words.js lists the first row of each.
bool WordIndexWriter::Write(uint32_t rows, OutputTree& tree) {
  std::vector<uint32_t> first_rows;
  if (!WriteTexts(tree, &first_rows)) return false;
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
  // Commit comes only after the merge and the last flush have succeeded.
  if (!words_.Merge(sink) || !sink.Finish() || !out->Commit()) return false;
  figures_.words_bytes = sink.bytes();
  figures_.runs = words_.runs();
  return true;
}

}  // namespace zevro::exporter
