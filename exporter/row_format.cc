/*
 * Writes a record as one row of CSV, TSV or JSON into an output buffer. WriteColumns hands the
 * values one by one to a sink, which is a fresh DelimitedSink for every CSV or TSV row and the
 * JsonFormatter itself for JSON. A sink is told no column names and goes by the order of the
 * calls, so an absent value needs its call as well. The JSON formatter keeps its object and
 * position between rows, so one instance must not write two rows at the same time.
 */
#include "exporter/row_format.h"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <vector>

#include "exporter/record_columns.h"
#include "exporter/utf8_text.h"

namespace zevro::exporter {
namespace {

constexpr std::string_view kCsvLineEnd = "\r\n";

// What a byte of a text asks of the formats.
enum ByteClass : uint8_t {
  kHighByte = 1,    // not ASCII: converted to UTF-8
  kCsvSpecial = 2,  // , " CR LF: the CSV field is quoted
  kTsvSpecial = 4,  // \ tab LF CR: escaped in TSV
};

// The classes are bits, so one byte can have several: CR and LF count for CSV and TSV alike, the
// comma and quote only for CSV, the tab and backslash only for TSV.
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
  // The cast matters where char is signed: a byte from 0x80 up would give a negative index.
  for (char c : text) classes |= kByteClasses[static_cast<unsigned char>(c)];
  return classes;
}

void AppendNumber(int64_t value, OutputBuffer* out) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room and its error code is not looked at.
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out->Append(std::string_view(digits, static_cast<size_t>(end - digits)));
}

void AppendCsvQuoted(std::string_view text, OutputBuffer* out) {
  out->Append('"');
  for (size_t at = 0;;) {
    const size_t quote = text.find('"', at);
    // When no quote is left, the length is far too large and substr cuts it to the rest of the
    // text. The text a"b is written as "a""b".
    out->Append(text.substr(at, quote - at));
    if (quote == std::string_view::npos) break;
    out->Append(std::string_view("\"\""));
    at = quote + 1;
  }
  out->Append('"');
}

void AppendTsvEscaped(std::string_view text, OutputBuffer* out) {
  size_t plain = 0;  // the start of the run not yet written
  for (size_t i = 0; i < text.size(); ++i) {
    const char* escape = nullptr;
    switch (text[i]) {
      case '\\':
        escape = "\\\\";
        break;
      case '\t':
        escape = "\\t";
        break;
      case '\n':
        escape = "\\n";
        break;
      case '\r':
        escape = "\\r";
        break;
      default:
        // Continues the for loop, not just the switch, so that the byte joins the run that starts
        // at `plain` and is written together with it.
        continue;
    }
    out->Append(text.substr(plain, i - plain));
    out->Append(escape);
    plain = i + 1;
  }
  out->Append(text.substr(plain));
}

// The fields of one CSV or TSV row.
template <bool kCsv>
class DelimitedSink {
 public:
  explicit DelimitedSink(OutputBuffer* out) : out_(out) {}

  // Only the separator is written, so in CSV and TSV an absent value looks the same as an empty
  // text. JSON tells them apart, as null and "".
  void Absent() { Separate(); }
  void Truth(bool value) {
    Separate();
    out_->Append(value ? "true" : "false");
  }
  void Number(int64_t value) {
    Separate();
    AppendNumber(value, out_);
  }
  // Texts of ours hold nothing to convert, quote or escape.
  void Ascii(std::string_view text) {
    Separate();
    out_->Append(text);
  }
  void Ansi(std::string_view text) {
    Separate();
    const uint8_t classes = ClassesOf(text);
    if (classes == 0) {
      out_->Append(text);
      return;
    }
    // High bytes and nothing else: the conversion can go straight to the output, without the
    // detour through utf8_.
    if (classes == kHighByte) {
      AppendAnsiAsUtf8(text, out_);
      return;
    }
    // Converting before quoting or escaping is possible because the UTF-8 bytes of a non-ASCII
    // character are all 0x80 or higher and cannot be taken for a separator or quote. The classes
    // found above therefore still hold.
    if ((classes & kHighByte) != 0) {
      utf8_.clear();
      AppendAnsiAsUtf8(text, &utf8_);
      text = utf8_;
    }
    // A byte special only to the other format, such as a tab in CSV, is written as it is.
    if (kCsv && (classes & kCsvSpecial) != 0) {
      AppendCsvQuoted(text, out_);
    } else if (!kCsv && (classes & kTsvSpecial) != 0) {
      AppendTsvEscaped(text, out_);
    } else {
      out_->Append(text);
    }
  }
  void End() { out_->Append(kCsv ? kCsvLineEnd : "\n"); }

 private:
  void Separate() {
    if (!first_) out_->Append(kCsv ? ',' : '\t');
    first_ = false;
  }

  OutputBuffer* out_;
  bool first_ = true;
  std::string utf8_;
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
  void AppendRecord(const ListedRecord& listed, OutputBuffer* out) override {
    DelimitedSink<kCsv> sink(out);
    WriteColumns(listed, sink);
    sink.End();
  }
};

// One JSON object per row: the object is made once, with its keys in column
// order, and its values replaced for every row.
class JsonFormatter final : public RowFormatter {
 public:
  JsonFormatter() : row_(nlohmann::ordered_json::object()) {
    for (const Column& column : kColumns) row_[std::string(column.name)] = nullptr;
    // Collected only after all keys are in: ordered_json keeps its members in a vector, so adding
    // a key later could move them and leave these pointers dangling.
    for (auto& [name, value] : row_.items()) values_.push_back(&value);
  }

  // Every row carries the column names as its keys.
  void AppendHeader(OutputBuffer*) override {}

  void AppendRecord(const ListedRecord& listed, OutputBuffer* out) override {
    // Starts again at the first column. There is no bounds check behind next_, so WriteColumns may
    // make at most one sink call per column; a skipped call would shift the later values and leave
    // an old one at the end.
    next_ = 0;
    WriteColumns(listed, *this);
    // Texts are UTF-8 converted from single bytes, so always valid.
    out->Append(row_.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    // The dump has no indentation and escapes line breaks inside texts, so this is the row's only
    // newline.
    out->Append('\n');
  }

  // The sink of WriteColumns.
  void Absent() { *values_[next_++] = nullptr; }
  void Truth(bool value) { *values_[next_++] = value; }
  void Number(int64_t value) { *values_[next_++] = value; }
  void Ascii(std::string_view text) { *values_[next_++] = text; }
  void Ansi(std::string_view text) {
    // Only the conversion is done here; quotes and control characters are escaped when the object
    // is dumped.
    if ((ClassesOf(text) & kHighByte) != 0) {
      utf8_.clear();
      AppendAnsiAsUtf8(text, &utf8_);
      *values_[next_++] = utf8_;
    } else {
      *values_[next_++] = text;
    }
  }

 private:
  nlohmann::ordered_json row_;
  std::vector<nlohmann::ordered_json*> values_;  // into row_, in column order
  size_t next_ = 0;
  std::string utf8_;
};

}  // namespace

// The names match exactly, in lower case; "CSV" gives no format.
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
