#include "exporter/row_format.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace zevro::exporter {
namespace {

constexpr std::string_view kCsvLineEnd = "\r\n";
constexpr std::string_view kCsvSpecials = ",\"\r\n";

void AppendCsvText(std::string_view text, std::string* out) {
  if (text.find_first_of(kCsvSpecials) == std::string_view::npos) {
    out->append(text);
    return;
  }
  out->push_back('"');
  for (char c : text) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

void AppendTsvText(std::string_view text, std::string* out) {
  for (char c : text) {
    switch (c) {
      case '\\':
        out->append("\\\\");
        break;
      case '\t':
        out->append("\\t");
        break;
      case '\n':
        out->append("\\n");
        break;
      case '\r':
        out->append("\\r");
        break;
      default:
        out->push_back(c);
    }
  }
}

// A value as a CSV or TSV field.
void AppendField(RowFormat format, const Value& value, std::string* out) {
  switch (value.kind) {
    case Value::Kind::kAbsent:
      break;
    case Value::Kind::kTruth:
      out->append(value.truth ? "true" : "false");
      break;
    case Value::Kind::kNumber: {
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, value.number).ptr;
      out->append(digits, end);
      break;
    }
    case Value::Kind::kText:
      if (format == RowFormat::kCsv) {
        AppendCsvText(value.text, out);
      } else {
        AppendTsvText(value.text, out);
      }
      break;
  }
}

}  // namespace

std::optional<RowFormat> RowFormatNamed(std::string_view name) {
  if (name == "csv") return RowFormat::kCsv;
  if (name == "tsv") return RowFormat::kTsv;
  if (name == "json") return RowFormat::kJson;
  return std::nullopt;
}

void AppendHeader(RowFormat format, std::string* out) {
  if (format == RowFormat::kJson) return;
  const char separator = format == RowFormat::kCsv ? ',' : '\t';
  for (size_t i = 0; i < kColumnCount; ++i) {
    if (i > 0) out->push_back(separator);
    out->append(kColumns[i].name);
  }
  out->append(format == RowFormat::kCsv ? kCsvLineEnd : "\n");
}

void AppendRow(RowFormat format, const std::vector<Value>& values, std::string* out) {
  if (format == RowFormat::kJson) {
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    for (size_t i = 0; i < kColumnCount && i < values.size(); ++i) {
      const std::string name(kColumns[i].name);
      const Value& value = values[i];
      switch (value.kind) {
        case Value::Kind::kAbsent:
          row[name] = nullptr;
          break;
        case Value::Kind::kTruth:
          row[name] = value.truth;
          break;
        case Value::Kind::kNumber:
          row[name] = value.number;
          break;
        case Value::Kind::kText:
          row[name] = value.text;
          break;
      }
    }
    // Texts are UTF-8 converted from single bytes, so always valid.
    out->append(row.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    out->push_back('\n');
    return;
  }
  const char separator = format == RowFormat::kCsv ? ',' : '\t';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out->push_back(separator);
    AppendField(format, values[i], out);
  }
  out->append(format == RowFormat::kCsv ? kCsvLineEnd : "\n");
}

}  // namespace zevro::exporter
