#include "exporter/list/row_format.h"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "exporter/common/iso_date.h"
#include "exporter/common/utf8_text.h"
#include "exporter/list/record_columns.h"

namespace zevro::exporter {
namespace {

constexpr std::string_view kCsvLineEnd = "\r\n";

// A row is written in place into room taken for it at once: at most this
// much for a value that is not a text of the cache index, its separator or
// key included (a number, a date in quotes, true, null, a key of ours).
constexpr size_t kValueRoom = 24;
// The longest decimal text of an int64_t, its sign included.
constexpr size_t kMostDecimalSize = std::numeric_limits<int64_t>::digits10 + 2;
static_assert(kMostDecimalSize + 1 <= kValueRoom && kIsoDateSize + 2 <= kValueRoom);
constexpr size_t kKeyRoom = 32;  // a JSON key with its quotes, colon and comma
// And for a text of `n` bytes: each byte at most 6 (3 of UTF-8, doubled or
// escaped; or \u00XX), and the quotes.
constexpr size_t TextRoom(size_t n) { return 6 * n + 2; }

// What a byte of a text asks of the formats.
enum ByteClass : uint8_t {
  kHighByte = 1,     // not ASCII: converted to UTF-8
  kCsvSpecial = 2,   // , " CR LF: the CSV field is quoted
  kTsvSpecial = 4,   // \ tab LF CR: escaped in TSV
  kJsonSpecial = 8,  // " \ and bytes below 0x20: escaped in JSON
};

constexpr std::array<uint8_t, 256> kByteClasses = [] {
  std::array<uint8_t, 256> classes{};
  for (size_t c = 0; c < 0x20; ++c) classes[c] = kJsonSpecial;
  for (size_t c = 0x80; c < 256; ++c) classes[c] = kHighByte;
  auto mark = [&classes](std::string_view bytes, uint8_t mark_as) {
    for (char c : bytes) classes[static_cast<unsigned char>(c)] |= mark_as;
  };
  mark(",", kCsvSpecial);
  mark("\"", kCsvSpecial | kJsonSpecial);
  mark("\r\n", kCsvSpecial | kTsvSpecial);
  mark("\t", kTsvSpecial);
  mark("\\", kTsvSpecial | kJsonSpecial);
  return classes;
}();

// Every class that a byte of `text` is in.
uint8_t ClassesOf(std::string_view text) {
  uint8_t classes = 0;
  for (char c : text) classes |= kByteClasses[static_cast<unsigned char>(c)];
  return classes;
}

// Copies `text` to `at`, which has room for it; returns the end.
char* Put(std::string_view text, char* at) {
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// A text of the cache index at `at`, which has room for it, in UTF-8:
// converted when `classes` hold a high byte, copied otherwise.
char* PutAsUtf8(std::string_view text, uint8_t classes, char* at) {
  return (classes & kHighByte) != 0 ? WriteAnsiAsUtf8(text, at) : Put(text, at);
}

// The careful ways, byte by byte, for texts already converted to UTF-8.
char* PutCsvQuoted(std::string_view text, char* at) {
  *at++ = '"';
  for (const char c : text) {
    *at++ = c;
    if (c == '"') *at++ = '"';
  }
  *at++ = '"';
  return at;
}

char* PutTsvEscaped(std::string_view text, char* at) {
  for (const char c : text) {
    switch (c) {
      case '\\':
        at = Put("\\\\", at);
        break;
      case '\t':
        at = Put("\\t", at);
        break;
      case '\n':
        at = Put("\\n", at);
        break;
      case '\r':
        at = Put("\\r", at);
        break;
      default:
        *at++ = c;
    }
  }
  return at;
}

// The room of one row: WriteColumns's sink, adding up what each value can
// take at most.
class RowRoom {
 public:
  void Absent() { room += kValueRoom; }
  void Truth(bool) { room += kValueRoom; }
  void Number(int64_t) { room += kValueRoom; }
  void Date(int32_t) { room += kValueRoom; }
  void Ascii(std::string_view text) { room += kValueRoom + text.size(); }
  void Ansi(std::string_view text) { room += kValueRoom + TextRoom(text.size()); }

  size_t room = kValueRoom;  // and the end of the line
};

// The fields of one CSV or TSV row, written at a pointer into room taken
// for the row: each field followed by its separator, and the last
// separator replaced by the line end.
template <bool kCsv>
class DelimitedSink {
 public:
  DelimitedSink(char* at, IsoDateFormatter& dates, std::string& utf8)
      : at_(at), dates_(dates), utf8_(utf8) {}

  void Absent() { Separate(); }
  void Truth(bool value) { Ascii(value ? "true" : "false"); }
  void Number(int64_t value) {
    at_ = std::to_chars(at_, at_ + kMostDecimalSize, value).ptr;
    Separate();
  }
  void Date(int32_t seconds) {
    at_ += dates_.Format(seconds, at_);
    Separate();
  }
  // Texts of ours hold nothing to convert, quote or escape.
  void Ascii(std::string_view text) {
    at_ = Put(text, at_);
    Separate();
  }
  void Ansi(std::string_view text) {
    const uint8_t classes = ClassesOf(text);
    if ((classes & kSpecial) == 0) {
      at_ = PutAsUtf8(text, classes, at_);
    } else {
      if ((classes & kHighByte) != 0) {
        utf8_.clear();
        AppendAnsiAsUtf8(text, &utf8_);
        text = utf8_;
      }
      at_ = kCsv ? PutCsvQuoted(text, at_) : PutTsvEscaped(text, at_);
    }
    Separate();
  }
  // Ends the row; returns the end of what was written.
  char* End() {
    --at_;  // the separator after the last field
    return Put(kCsv ? kCsvLineEnd : "\n", at_);
  }

 private:
  // The bytes that this format writes otherwise.
  static constexpr uint8_t kSpecial = kCsv ? kCsvSpecial : kTsvSpecial;

  void Separate() { *at_++ = kCsv ? ',' : '\t'; }

  char* at_;
  IsoDateFormatter& dates_;
  std::string& utf8_;
};

template <bool kCsv>
class DelimitedFormatter final : public RowFormatter {
 public:
  void AppendHeader(OutputBuffer* out) override {
    for (size_t i = 0; i < kColumnCount; ++i) {
      if (i > 0) out->Append(kCsv ? ',' : '\t');
      out->Append(kColumns[i].name);
    }
    out->Append(kCsv ? kCsvLineEnd : "\n");
  }
  void AppendRecord(const ListedRecordView& listed, OutputBuffer* out) override {
    RowRoom room;
    WriteColumns(listed, room);
    DelimitedSink<kCsv> sink(out->AppendRoom(room.room), dates_, utf8_);
    WriteColumns(listed, sink);
    out->Commit(sink.End());
  }

 private:
  IsoDateFormatter dates_;
  std::string utf8_;  // a text converted, reused
};

// The keys of a JSON row, each with the comma before it (or the brace
// that opens the row) and its colon, in a block of kKeyRoom bytes: a key is
// copied as one block of that size.
struct JsonKey {
  std::array<char, kKeyRoom> text{};
  size_t size = 0;
};

constexpr bool JsonKeysFit() {
  for (const Column& column : kColumns) {
    if (column.name.size() + 4 > kKeyRoom) return false;  // with , " " and :
  }
  return true;
}
static_assert(JsonKeysFit());

std::array<JsonKey, kColumnCount> MakeJsonKeys() {
  std::array<JsonKey, kColumnCount> keys;
  for (size_t i = 0; i < kColumnCount; ++i) {
    const std::string key = (i == 0 ? "{\"" : ",\"") + std::string(kColumns[i].name) + "\":";
    std::memcpy(keys[i].text.data(), key.data(), key.size());
    keys[i].size = key.size();
  }
  return keys;
}

// The values of one JSON row, written at a pointer into room taken for the
// row (a key's block more for each value).
class JsonSink {
 public:
  JsonSink(char* at, const std::array<JsonKey, kColumnCount>& keys, IsoDateFormatter& dates,
           std::string& utf8)
      : at_(at), keys_(keys), dates_(dates), utf8_(utf8) {}

  void Absent() { Ascii("null", false); }
  void Truth(bool value) { Ascii(value ? "true" : "false", false); }
  void Number(int64_t value) {
    Key();
    at_ = std::to_chars(at_, at_ + kMostDecimalSize, value).ptr;
  }
  void Date(int32_t seconds) {
    Key();
    *at_++ = '"';
    at_ += dates_.Format(seconds, at_);
    *at_++ = '"';
  }
  void Ascii(std::string_view text) { Ascii(text, true); }
  void Ansi(std::string_view text) {
    const uint8_t classes = ClassesOf(text);
    if ((classes & kJsonSpecial) == 0) {
      Key();
      *at_++ = '"';
      at_ = PutAsUtf8(text, classes, at_);
      *at_++ = '"';
      return;
    }
    utf8_.clear();
    AppendAnsiAsUtf8(text, &utf8_);
    // Texts are UTF-8 converted from single bytes, so always valid.
    const std::string escaped = nlohmann::ordered_json(utf8_).dump(
        -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    Ascii(escaped, false);
  }
  // Ends the row; returns the end of what was written.
  char* End() { return Put("}\n", at_); }

 private:
  void Key() {
    const JsonKey& key = keys_[next_++];
    std::memcpy(at_, key.text.data(), kKeyRoom);
    at_ += key.size;
  }
  // `text` as it is, in quotes when `quoted`.
  void Ascii(std::string_view text, bool quoted) {
    Key();
    if (quoted) *at_++ = '"';
    at_ = Put(text, at_);
    if (quoted) *at_++ = '"';
  }

  char* at_;
  const std::array<JsonKey, kColumnCount>& keys_;
  IsoDateFormatter& dates_;
  std::string& utf8_;
  size_t next_ = 0;
};

// One JSON object per line, its keys in column order. What needs escaping
// (a text with a quote, a backslash or a byte below 0x20) is escaped by the
// JSON library, one text at a time; the keys, the numbers, the truth values
// and texts that need no escaping are written as the library writes them.
class JsonFormatter final : public RowFormatter {
 public:
  void AppendHeader(OutputBuffer*) override {}

  void AppendRecord(const ListedRecordView& listed, OutputBuffer* out) override {
    RowRoom room;
    WriteColumns(listed, room);
    JsonSink sink(out->AppendRoom(room.room + kColumnCount * kKeyRoom), keys_, dates_, utf8_);
    WriteColumns(listed, sink);
    out->Commit(sink.End());
  }

 private:
  const std::array<JsonKey, kColumnCount> keys_ = MakeJsonKeys();
  IsoDateFormatter dates_;
  std::string utf8_;
};

}  // namespace

void RowFormatter::AppendRecord(const ListedRecord& listed, OutputBuffer* out) {
  const cacheindex::CacheRecordView record = cacheindex::ViewOf(listed.record);
  AppendRecord(ListedRecordView{record, listed.where, listed.file}, out);
}

std::optional<RowFormat> RowFormatNamed(std::string_view name) {
  if (name == "csv") return RowFormat::kCsv;
  if (name == "tsv") return RowFormat::kTsv;
  if (name == "json") return RowFormat::kJson;
  return std::nullopt;
}

std::unique_ptr<RowFormatter> MakeRowFormatter(RowFormat format) {
  switch (format) {
    case RowFormat::kCsv:
      return std::make_unique<DelimitedFormatter<true>>();
    case RowFormat::kTsv:
      return std::make_unique<DelimitedFormatter<false>>();
    case RowFormat::kJson:
      return std::make_unique<JsonFormatter>();
  }
  return nullptr;
}

}  // namespace zevro::exporter
