#include "exporter/list/row_format.h"

#include <array>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "exporter/common/decimal_text.h"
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
static_assert(kDecimalRoom + 1 <= kValueRoom && kIsoDateSize + 2 <= kValueRoom);
constexpr size_t kKeyRoom = 32;  // a JSON key with its quotes, colon and comma
// And for a text of `n` bytes: each byte at most 6 (3 of UTF-8, doubled or
// escaped; or \u00XX), and the quotes.
constexpr size_t TextRoom(size_t n) { return 6 * n + 2; }

// What a byte of a text asks of the formats.
enum ByteClass : uint8_t {
  kHighByte = 1,    // not ASCII: converted to UTF-8
  kCsvSpecial = 2,  // , " CR LF: the CSV field is quoted
  kTsvSpecial = 4,  // \ tab LF CR: escaped in TSV
};

constexpr std::array<uint8_t, 256> kByteClasses = [] {
  std::array<uint8_t, 256> classes{};
  for (size_t c = 0x80; c < 256; ++c) classes[c] = kHighByte;
  auto mark = [&classes](std::string_view bytes, uint8_t mark_as) {
    for (char c : bytes) classes[static_cast<unsigned char>(c)] |= mark_as;
  };
  mark(",\"", kCsvSpecial);
  mark("\r\n", kCsvSpecial | kTsvSpecial);
  mark("\\\t", kTsvSpecial);
  return classes;
}();

uint8_t ClassesOf(std::string_view text) {
  uint8_t classes = 0;
  for (char c : text) classes |= kByteClasses[static_cast<unsigned char>(c)];
  return classes;
}

// The quick look at a text, sixteen bytes at a time (SSE2) or eight:
// whether it holds a byte that is not ASCII, and whether it holds a byte
// that a format may have to write otherwise (below 0x20, or one of two
// bytes the format names). A text with neither is written as it is; one
// with high bytes only is converted to UTF-8 and written; any other goes
// the careful way, byte by byte. The look may send a text the careful way
// that would not need it (a tab in CSV), never the other way round. The
// look copies the text as it goes, to be kept when it needs nothing; its
// last block overlaps the one before instead of being cut short.
struct TextLook {
  bool high = false;
  bool special = false;
};

constexpr uint64_t kEachByte = 0x0101010101010101;
constexpr uint64_t kHighBits = 0x8080808080808080;

// Nonzero when a byte of `word` is below `n` (n at most 0x80).
constexpr uint64_t AnyBelow(uint64_t word, uint8_t n) {
  return (word - kEachByte * n) & ~word & kHighBits;
}
// Nonzero when a byte of `word` is `c`.
constexpr uint64_t AnyEqual(uint64_t word, uint8_t c) {
  return AnyBelow(word ^ (kEachByte * c), 1);
}

uint64_t Load64(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}
void Store64(uint64_t word, char* p) { std::memcpy(p, &word, 8); }

// Looks at `text` and copies it to `at`, which has room for it.
TextLook LookAndCopy(std::string_view text, uint8_t first_special, uint8_t second_special,
                     char* at) {
  const char* p = text.data();
  const size_t n = text.size();
  // Texts shorter than a block are looked at as one word, filled up with a
  // plain byte.
  uint64_t word = kEachByte * 'a';
  if (n < 4) {
    for (size_t i = 0; i < n; ++i) {
      at[i] = p[i];
      word = word << 8 | static_cast<unsigned char>(p[i]);
    }
  } else if (n < 8) {
    uint32_t first;
    uint32_t last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    std::memcpy(at, &first, 4);
    std::memcpy(at + n - 4, &last, 4);
    word = first | uint64_t{last} << 32;
  } else {
#if defined(__SSE2__)
    // A byte is below 0x20 when the unsigned minimum of it and 0x1F is
    // itself.
    const __m128i first = _mm_set1_epi8(static_cast<char>(first_special));
    const __m128i second = _mm_set1_epi8(static_cast<char>(second_special));
    const __m128i control = _mm_set1_epi8(0x1F);
    __m128i marks = _mm_setzero_si128();
    __m128i highs = _mm_setzero_si128();
    auto take = [&](__m128i bytes) {
      highs = _mm_or_si128(highs, bytes);
      marks = _mm_or_si128(
          marks, _mm_or_si128(_mm_cmpeq_epi8(bytes, first), _mm_cmpeq_epi8(bytes, second)));
      marks = _mm_or_si128(marks, _mm_cmpeq_epi8(_mm_min_epu8(bytes, control), bytes));
    };
    if (n < 16) {
      // The first eight bytes and the last eight, in one block.
      const uint64_t head = Load64(p);
      const uint64_t tail = Load64(p + n - 8);
      Store64(head, at);
      Store64(tail, at + n - 8);
      take(_mm_set_epi64x(static_cast<int64_t>(tail), static_cast<int64_t>(head)));
    } else {
      auto block = [&](size_t from) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + from), bytes);
        take(bytes);
      };
      for (size_t from = 0; from + 16 < n; from += 16) block(from);
      block(n - 16);
    }
    return {_mm_movemask_epi8(highs) != 0, _mm_movemask_epi8(marks) != 0};
#else
    uint64_t high = 0;
    uint64_t special = 0;
    auto take = [&](size_t from) {
      const uint64_t bytes = Load64(p + from);
      Store64(bytes, at + from);
      high |= bytes & kHighBits;
      special |=
          AnyBelow(bytes, 0x20) | AnyEqual(bytes, first_special) | AnyEqual(bytes, second_special);
    };
    for (size_t from = 0; from + 8 < n; from += 8) take(from);
    take(n - 8);
    return {high != 0, special != 0};
#endif
  }
  return {(word & kHighBits) != 0, (AnyBelow(word, 0x20) | AnyEqual(word, first_special) |
                                    AnyEqual(word, second_special)) != 0};
}

// Copies `text` to `at`, which has room for it; returns the end. Short
// texts are moved in two blocks that may overlap.
char* Put(std::string_view text, char* at) {
  const char* p = text.data();
  const size_t n = text.size();
  if (n >= 8 && n <= 16) {
    const uint64_t first = Load64(p);
    const uint64_t last = Load64(p + n - 8);
    std::memcpy(at, &first, 8);
    std::memcpy(at + n - 8, &last, 8);
  } else if (n != 0) {
    std::memcpy(at, p, n);
  }
  return at + n;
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
    at_ = WriteDecimal(value, at_);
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
    const TextLook look =
        kCsv ? LookAndCopy(text, ',', '"', at_) : LookAndCopy(text, '\\', '\\', at_);
    if (!look.special) {
      at_ = look.high ? WriteAnsiAsUtf8(text, at_) : at_ + text.size();
    } else {
      const uint8_t classes = ClassesOf(text);
      if ((classes & kHighByte) != 0) {
        utf8_.clear();
        AppendAnsiAsUtf8(text, &utf8_);
        text = utf8_;
      }
      if (kCsv && (classes & kCsvSpecial) != 0) {
        at_ = PutCsvQuoted(text, at_);
      } else if (!kCsv && (classes & kTsvSpecial) != 0) {
        at_ = PutTsvEscaped(text, at_);
      } else {
        at_ = Put(text, at_);
      }
    }
    Separate();
  }
  // Ends the row; returns the end of what was written.
  char* End() {
    --at_;  // the separator after the last field
    return Put(kCsv ? kCsvLineEnd : "\n", at_);
  }

 private:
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
    at_ = WriteDecimal(value, at_);
  }
  void Date(int32_t seconds) {
    Key();
    *at_++ = '"';
    at_ += dates_.Format(seconds, at_);
    *at_++ = '"';
  }
  void Ascii(std::string_view text) { Ascii(text, true); }
  void Ansi(std::string_view text) {
    char* const start = at_;
    Key();
    const TextLook look = LookAndCopy(text, '"', '\\', at_ + 1);
    if (!look.special) {
      *at_++ = '"';
      at_ = look.high ? WriteAnsiAsUtf8(text, at_) : at_ + text.size();
      *at_++ = '"';
      return;
    }
    // The key is written again, with the escaped text.
    at_ = start;
    --next_;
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
