/*
 * Checks the rows that the CSV, TSV and JSON formatters make of a cache record. RowOf builds a
 * formatter, appends one record with a fixed location and returns the bytes, which the tests
 * compare whole or, for JSON, parse again. Column names and their order come from kColumns, which
 * the header and JSON tests use as their measure. The tests also cover how text is quoted or
 * escaped, how absent values look and which format names are known.
 */
#include "exporter/row_format.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "exporter/record_columns.h"

namespace zevro::exporter {
namespace {

// The row of one record in `format`.
std::string RowOf(RowFormat format, const cacheindex::CacheRecord& record,
                  const CachedFile& file = {}) {
  // This fixed place is what ends each expected row: page 3, offset 12345.
  cacheindex::RecordLocation where;
  where.page = 3;
  where.offset = 12345;
  OutputBuffer out;
  MakeRowFormatter(format)->AppendRecord({record, where, file}, &out);
  // Copied into a string, since the view would point into `out`, which ends with this function.
  return std::string(out.view());
}

cacheindex::CacheRecord WithUrl(const std::string& url) {
  cacheindex::CacheRecord record;
  record.url = url;
  return record;
}

// The fields after the URL of a record that holds nothing else.
constexpr char kRestCsv[] = ",,false,,,,0,false,0,,0,,0,,0,,live,3,12345\r\n";
// The same values as in kRestCsv, with tabs and a bare LF. Absent texts and the absent file size
// are empty fields, and a date of 0 gives an empty text followed by its stored number 0.
constexpr char kRestTsv[] = "\t\tfalse\t\t\t\t0\tfalse\t0\t\t0\t\t0\t\t0\t\tlive\t3\t12345\n";

TEST(RowFormatTest, CsvQuotesWhatRfc4180Asks) {
  struct Case {
    std::string url;
    std::string field;
  };
  // A comma, a quote, a CR or an LF puts the field in quotes, and a quote inside is doubled; line
  // ends stay as they are within the quotes.
  const Case cases[] = {
      {"http://a/b", "http://a/b"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"line\r\nbreak", "\"line\r\nbreak\""},
      {"lf\nonly", "\"lf\nonly\""},
      // Windows-1252 bytes come out as UTF-8; a tab needs no quotes.
      {"caf\xE9\t\x80", "caf\xC3\xA9\t\xE2\x82\xAC"},
      {"\xE9,\"", "\"\xC3\xA9,\"\"\""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(RowOf(RowFormat::kCsv, WithUrl(c.url)), c.field + kRestCsv);
  }
}

TEST(RowFormatTest, TsvEscapesSeparatorsAndLineEnds) {
  struct Case {
    std::string url;
    std::string field;
  };
  // TSV has no quoting, so separators inside a text become escapes. The backslash is doubled too,
  // or a text holding a backslash and a t would read back as a tab.
  const Case cases[] = {
      {"plain, \"quoted\"", "plain, \"quoted\""},
      {"a\tb", "a\\tb"},
      {"a\nb\rc", "a\\nb\\rc"},
      {"back\\slash", "back\\\\slash"},
      {"caf\xE9\t", "caf\xC3\xA9\\t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(RowOf(RowFormat::kTsv, WithUrl(c.url)), c.field + kRestTsv);
  }
}

TEST(RowFormatTest, EveryColumnInItsPlace) {
  cacheindex::CacheRecord record = WithUrl("http://x/");
  record.local_name = "M0AB.HTM";
  record.content_type = "text/html";
  // CSV shows this as an empty field, just like an absent text; JSON keeps the two apart as \"\"
  // and null.
  record.content_encoding = "";  // present and empty
  record.charset = "iso-8859-1";
  record.method = -42;
  // The row does not show the digest itself, just `true` for its presence.
  record.post_digest = std::string(16, 'd');
  // The largest 32-bit unsigned value, which would come out as -1 if it passed through a signed
  // type.
  record.content_length = 4294967295u;
  record.last_modified = 852076800;
  // One second before 1970 is a real date and gets its text; 0 on the next line leaves the text
  // empty and shows just the stored 0.
  record.last_accessed = -1;
  record.expires = 0;
  CachedFile file;
  file.exists = true;
  file.path = "/c/M0AB.HTM";
  file.size = 77;
  EXPECT_EQ(RowOf(RowFormat::kCsv, record, file),
            "http://x/,M0AB.HTM,true,text/html,,iso-8859-1,-42,true,4294967295,"
            "1997-01-01T00:00:00Z,852076800,1969-12-31T23:59:59Z,-1,,0,77,live,3,12345\r\n");
}

TEST(RowFormatTest, HeaderRows) {
  std::string names;
  for (size_t i = 0; i < kColumnCount; ++i) {
    if (i > 0) names += ',';
    names += kColumns[i].name;
  }
  OutputBuffer csv;
  MakeRowFormatter(RowFormat::kCsv)->AppendHeader(&csv);
  EXPECT_EQ(csv.view(), names + "\r\n");
  // The comparison above takes its names from kColumns, so it would follow any change there; this
  // line pins the first three as literals.
  EXPECT_TRUE(csv.view().starts_with("url,local_name,file_exists,"));
  OutputBuffer tsv;
  MakeRowFormatter(RowFormat::kTsv)->AppendHeader(&tsv);
  std::string tabbed = names;
  for (char& c : tabbed) c = c == ',' ? '\t' : c;
  EXPECT_EQ(tsv.view(), tabbed + "\n");
  OutputBuffer json;
  MakeRowFormatter(RowFormat::kJson)->AppendHeader(&json);
  // JSON needs no header, as each object carries its own keys.
  EXPECT_EQ(json.view(), "");
}

TEST(RowFormatTest, JsonIsOneTypedObjectPerLine) {
  cacheindex::CacheRecord record = WithUrl("http://a/\"x\"\n\x01 \x80");
  record.content_type = "";
  record.content_length = 4294967295u;
  record.last_accessed = 852076800;
  const std::string out = RowOf(RowFormat::kJson, record);
  ASSERT_EQ(out.back(), '\n');
  EXPECT_EQ(out.find('\n'), out.size() - 1);  // the text's LF is escaped
  // The ordered variant keeps keys as they stood in the text; plain nlohmann::json would sort them
  // and the comparison with kColumns would fail.
  const nlohmann::ordered_json row = nlohmann::ordered_json::parse(out);
  ASSERT_EQ(row.size(), kColumnCount);
  size_t i = 0;
  for (const auto& [key, value] : row.items()) EXPECT_EQ(key, kColumns[i++].name);
  EXPECT_EQ(row["url"], "http://a/\"x\"\n\x01 \xE2\x82\xAC");
  EXPECT_TRUE(row["local_name"].is_null());
  EXPECT_EQ(row["file_exists"], false);
  EXPECT_EQ(row["content_type"], "");
  EXPECT_EQ(row["content_length"], 4294967295u);
  EXPECT_EQ(row["last_accessed"], "1997-01-01T00:00:00Z");
  EXPECT_EQ(row["last_accessed_stored"], 852076800);
  // A date of 0 is null in JSON, where CSV has an empty field.
  EXPECT_TRUE(row["expires"].is_null());
  EXPECT_TRUE(row["file_size"].is_null());
  EXPECT_EQ(row["status"], "live");
  EXPECT_EQ(row["offset"], 12345);
  // The object is made anew for each row: nothing of one row stays in the next.
  const nlohmann::ordered_json next =
      nlohmann::ordered_json::parse(RowOf(RowFormat::kJson, WithUrl("h")));
  EXPECT_TRUE(next["content_type"].is_null());
}

TEST(RowFormatTest, FormatNames) {
  EXPECT_EQ(RowFormatNamed("csv"), RowFormat::kCsv);
  EXPECT_EQ(RowFormatNamed("tsv"), RowFormat::kTsv);
  EXPECT_EQ(RowFormatNamed("json"), RowFormat::kJson);
  // Names are matched with their case, so upper case is unknown.
  EXPECT_EQ(RowFormatNamed("CSV"), std::nullopt);
  EXPECT_EQ(RowFormatNamed("xml"), std::nullopt);
}

}  // namespace
}  // namespace zevro::exporter
