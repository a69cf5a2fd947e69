#include "exporter/row_format.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zevro::exporter {
namespace {

// A row whose first column is `first` and whose other columns are numbers.
std::vector<Value> RowWith(const Value& first) {
  std::vector<Value> values(kColumnCount);
  values[0] = first;
  for (size_t i = 1; i < kColumnCount; ++i) values[i].SetNumber(static_cast<int64_t>(i));
  return values;
}

Value Text(const std::string& text) {
  Value value;
  value.SetText() = text;
  return value;
}

std::string Rest(const char* separator, const char* line_end) {
  std::string rest;
  for (size_t i = 1; i < kColumnCount; ++i) rest += separator + std::to_string(i);
  return rest + line_end;
}

TEST(RowFormatTest, CsvQuotesWhatRfc4180Asks) {
  struct Case {
    Value value;
    std::string field;
  };
  Value absent;
  Value truth;
  truth.SetTruth(true);
  Value number;
  number.SetNumber(-42);
  const Case cases[] = {
      {Text("http://a/b"), "http://a/b"},
      {Text("a,b"), "\"a,b\""},
      {Text("say \"hi\""), "\"say \"\"hi\"\"\""},
      {Text("line\r\nbreak"), "\"line\r\nbreak\""},
      {Text("lf\nonly"), "\"lf\nonly\""},
      {Text("caf\xC3\xA9\ttab"), "caf\xC3\xA9\ttab"},
      {Text(""), ""},
      {absent, ""},
      {truth, "true"},
      {number, "-42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    std::string out;
    AppendRow(RowFormat::kCsv, RowWith(c.value), &out);
    EXPECT_EQ(out, c.field + Rest(",", "\r\n"));
  }
}

TEST(RowFormatTest, TsvEscapesSeparatorsAndLineEnds) {
  struct Case {
    std::string text;
    std::string field;
  };
  const Case cases[] = {
      {"plain, \"quoted\"", "plain, \"quoted\""},
      {"a\tb", "a\\tb"},
      {"a\nb\rc", "a\\nb\\rc"},
      {"back\\slash", "back\\\\slash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    AppendRow(RowFormat::kTsv, RowWith(Text(c.text)), &out);
    EXPECT_EQ(out, c.field + Rest("\t", "\n"));
  }
}

TEST(RowFormatTest, HeaderRows) {
  std::string names;
  for (size_t i = 0; i < kColumnCount; ++i) {
    names += (i > 0 ? "," : "") + std::string(kColumns[i].name);
  }
  std::string csv;
  AppendHeader(RowFormat::kCsv, &csv);
  EXPECT_EQ(csv, names + "\r\n");
  EXPECT_TRUE(csv.starts_with("url,local_name,file_exists,"));
  std::string tsv;
  AppendHeader(RowFormat::kTsv, &tsv);
  std::string tabbed = names;
  for (char& c : tabbed) c = c == ',' ? '\t' : c;
  EXPECT_EQ(tsv, tabbed + "\n");
  std::string json;
  AppendHeader(RowFormat::kJson, &json);
  EXPECT_EQ(json, "");
}

TEST(RowFormatTest, JsonIsOneTypedObjectPerLine) {
  std::vector<Value> values(kColumnCount);
  values[0].SetText() = "http://a/\"x\"\n\x01 \xE2\x82\xAC";
  values[1].SetAbsent();
  values[2].SetTruth(false);
  values[3].SetNumber(4294967295);
  std::string out;
  AppendRow(RowFormat::kJson, values, &out);
  ASSERT_EQ(out.back(), '\n');
  EXPECT_EQ(out.find('\n'), out.size() - 1);  // the text's LF is escaped
  const nlohmann::ordered_json row = nlohmann::ordered_json::parse(out);
  ASSERT_EQ(row.size(), kColumnCount);
  size_t i = 0;
  for (const auto& [key, value] : row.items()) EXPECT_EQ(key, kColumns[i++].name);
  EXPECT_EQ(row["url"], "http://a/\"x\"\n\x01 \xE2\x82\xAC");
  EXPECT_TRUE(row["local_name"].is_null());
  EXPECT_EQ(row["file_exists"], false);
  EXPECT_EQ(row["content_type"], 4294967295);
}

TEST(RowFormatTest, FormatNames) {
  EXPECT_EQ(RowFormatNamed("csv"), RowFormat::kCsv);
  EXPECT_EQ(RowFormatNamed("tsv"), RowFormat::kTsv);
  EXPECT_EQ(RowFormatNamed("json"), RowFormat::kJson);
  EXPECT_EQ(RowFormatNamed("CSV"), std::nullopt);
  EXPECT_EQ(RowFormatNamed("xml"), std::nullopt);
}

}  // namespace
}  // namespace zevro::exporter
