#include "exporter/list/row_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "exporter/common/iso_date.h"
#include "exporter/list/record_columns.h"
#include "platform/ansi.h"

namespace zevro::exporter {
namespace {

// The row of one record in `format`.
std::string RowOf(RowFormat format, const cacheindex::CacheRecord& record,
                  const CachedFile& file = {}) {
  cacheindex::RecordLocation where;
  where.page = 3;
  where.offset = 12345;
  OutputBuffer out;
  MakeRowFormatter(format)->AppendRecord({record, where, file}, &out);
  return std::string(out.view());
}

cacheindex::CacheRecord WithUrl(const std::string& url) {
  cacheindex::CacheRecord record;
  record.url = url;
  return record;
}

// The fields after the URL of a record that holds nothing else.
constexpr char kRestCsv[] = ",,false,,,,0,false,0,,0,,0,,0,,live,3,12345\r\n";
constexpr char kRestTsv[] = "\t\tfalse\t\t\t\t0\tfalse\t0\t\t0\t\t0\t\t0\t\tlive\t3\t12345\n";

TEST(RowFormatTest, CsvQuotesWhatRfc4180Asks) {
  struct Case {
    std::string url;
    std::string field;
  };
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

// A record with a value in every column but `expires`.
cacheindex::CacheRecord FullRecord(const std::string& url) {
  cacheindex::CacheRecord record = WithUrl(url);
  record.local_name = "M0AB.HTM";
  record.content_type = "text/html";
  record.content_encoding = "";  // present and empty
  record.charset = "iso-8859-1";
  record.method = -42;
  record.post_digest = std::string(16, 'd');
  record.content_length = 4294967295u;
  record.last_modified = 852076800;
  record.last_accessed = -1;
  record.expires = 0;
  return record;
}

// Its cached file, of `size` bytes.
CachedFile FoundFile(uint64_t size) {
  CachedFile file;
  file.exists = true;
  file.path = "/c/M0AB.HTM";
  file.size = size;
  return file;
}

TEST(RowFormatTest, EveryColumnInItsPlace) {
  const cacheindex::CacheRecord record = FullRecord("http://x/");
  const CachedFile file = FoundFile(77);
  EXPECT_EQ(RowOf(RowFormat::kCsv, record, file),
            "http://x/,M0AB.HTM,true,text/html,,iso-8859-1,-42,true,4294967295,"
            "1997-01-01T00:00:00Z,852076800,1969-12-31T23:59:59Z,-1,,0,77,live,3,12345\r\n");
}

// Numbers whole, at the edges of every number of digits and of the types
// that hold them, negative ones with their sign, in CSV and in JSON alike.
TEST(RowFormatTest, NumbersWholeAtEveryLength) {
  struct Case {
    int32_t method;
    uint32_t content_length;
    uint64_t file_size;
    std::string expected;  // the three as written, with what stands between them
  };
  const Case cases[] = {
      {0, 0, 0, "0,false,0,,0,,0,,0,0"},
      {-1, 9, 10, "-1,false,9,,0,,0,,0,10"},
      {99, 100, 99999999, "99,false,100,,0,,0,,0,99999999"},
      {-100000000, 100000000, 100000001, "-100000000,false,100000000,,0,,0,,0,100000001"},
      {std::numeric_limits<int32_t>::min(), 4294967295u, 9999999999999999,
       "-2147483648,false,4294967295,,0,,0,,0,9999999999999999"},
      {std::numeric_limits<int32_t>::max(), 1000000000, 10000000000000000,
       "2147483647,false,1000000000,,0,,0,,0,10000000000000000"},
      {-999999999, 123456789, 999999999999999999,
       "-999999999,false,123456789,,0,,0,,0,999999999999999999"},
      {7, 8, std::numeric_limits<int64_t>::max(), "7,false,8,,0,,0,,0,9223372036854775807"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    cacheindex::CacheRecord record = WithUrl("u");
    record.method = c.method;
    record.content_length = c.content_length;
    const CachedFile file = FoundFile(c.file_size);
    EXPECT_EQ(RowOf(RowFormat::kCsv, record, file),
              "u,,true,,,," + c.expected + ",live,3,12345\r\n");
    const nlohmann::ordered_json row =
        nlohmann::ordered_json::parse(RowOf(RowFormat::kJson, record, file));
    EXPECT_EQ(row["method"], c.method);
    EXPECT_EQ(row["content_length"], c.content_length);
    EXPECT_EQ(row["file_size"], c.file_size);
  }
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
  EXPECT_TRUE(csv.view().starts_with("url,local_name,file_exists,"));
  OutputBuffer tsv;
  MakeRowFormatter(RowFormat::kTsv)->AppendHeader(&tsv);
  std::string tabbed = names;
  for (char& c : tabbed) c = c == ',' ? '\t' : c;
  EXPECT_EQ(tsv.view(), tabbed + "\n");
  OutputBuffer json;
  MakeRowFormatter(RowFormat::kJson)->AppendHeader(&json);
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
  EXPECT_TRUE(row["expires"].is_null());
  EXPECT_TRUE(row["file_size"].is_null());
  EXPECT_EQ(row["status"], "live");
  EXPECT_EQ(row["offset"], 12345);
  // The object is made anew for each row: nothing of one row stays in the next.
  const nlohmann::ordered_json next =
      nlohmann::ordered_json::parse(RowOf(RowFormat::kJson, WithUrl("h")));
  EXPECT_TRUE(next["content_type"].is_null());
}

// The row that the JSON library itself writes for `record`, every value
// set as the columns say.
std::string LibraryJsonRow(const cacheindex::CacheRecord& record, const CachedFile& file) {
  using nlohmann::ordered_json;
  auto text = [](const std::optional<std::string>& t) {
    return t ? ordered_json(AnsiToUtf8(*t)) : ordered_json(nullptr);
  };
  auto date = [](int32_t seconds) {
    return seconds == 0 ? ordered_json(nullptr) : ordered_json(IsoDate(seconds));
  };
  ordered_json row;
  row["url"] = AnsiToUtf8(record.url);
  row["local_name"] = text(record.local_name);
  row["file_exists"] = file.exists;
  row["content_type"] = text(record.content_type);
  row["content_encoding"] = text(record.content_encoding);
  row["charset"] = text(record.charset);
  row["method"] = record.method;
  row["post"] = record.has_post();
  row["content_length"] = record.content_length;
  row["last_modified"] = date(record.last_modified);
  row["last_modified_stored"] = record.last_modified;
  row["last_accessed"] = date(record.last_accessed);
  row["last_accessed_stored"] = record.last_accessed;
  row["expires"] = date(record.expires);
  row["expires_stored"] = record.expires;
  row["file_size"] = file.size ? ordered_json(*file.size) : ordered_json(nullptr);
  row["status"] = "live";
  row["page"] = 3;
  row["offset"] = 12345;
  return row.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

// The field RFC 4180 asks for a text (of UTF-8), and the TSV escapes,
// written out plainly.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}
std::string TsvField(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Texts are converted to UTF-8 several bytes at a time when they need no
// quoting or escaping: every byte value, at the start, inside and at the
// end of texts of every length around the sizes of those steps, amid plain
// and amid converted bytes, comes out as the plain rules say.
TEST(RowFormatTest, EveryByteAnywhereInATextAsTheRulesSay) {
  const size_t lengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 24, 31, 32, 33, 40};
  for (const char filler : {'x', '\xE9'}) {
    for (size_t length : lengths) {
      for (int b = 0; b < 256; ++b) {
        for (size_t at : {size_t{0}, length / 2, length - 1}) {
          std::string text(length, filler);
          text[at] = static_cast<char>(b);
          SCOPED_TRACE(testing::Message() << "byte " << b << " at " << at << " of " << length
                                          << " amid " << static_cast<int>(filler));
          const std::string utf8 = AnsiToUtf8(text);
          cacheindex::CacheRecord record = WithUrl(text);
          ASSERT_EQ(RowOf(RowFormat::kCsv, record), CsvField(utf8) + kRestCsv);
          ASSERT_EQ(RowOf(RowFormat::kTsv, record), TsvField(utf8) + kRestTsv);
          ASSERT_EQ(RowOf(RowFormat::kJson, record), LibraryJsonRow(record, {}));
        }
      }
    }
  }
}

// The escapes of JSON texts, written out: a quote and a backslash escaped,
// control bytes as their short escape or \u00XX, nothing else escaped, and
// Windows-1252 bytes as their UTF-8.
TEST(RowFormatTest, JsonEscapesTextsAsWrittenHere) {
  constexpr char kRestJson[] =
      ",\"local_name\":null,\"file_exists\":false,\"content_type\":null,"
      "\"content_encoding\":null,\"charset\":null,\"method\":0,\"post\":false,"
      "\"content_length\":0,\"last_modified\":null,\"last_modified_stored\":0,"
      "\"last_accessed\":null,\"last_accessed_stored\":0,\"expires\":null,"
      "\"expires_stored\":0,\"file_size\":null,\"status\":\"live\",\"page\":3,"
      "\"offset\":12345}\n";
  struct Case {
    std::string url;
    std::string value;
  };
  const Case cases[] = {
      {"http://a/b", R"("http://a/b")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"\x01", R"("\u0001")"},
      {"\x1F\x7F", "\"\\u001f\x7F\""},
      {"line\nbreak", R"("line\nbreak")"},
      {"\r\t\b\f", R"("\r\t\b\f")"},
      {"caf\xE9 \x80", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
      {"\xE9\"\n", "\"\xC3\xA9\\\"\\n\""},
      {"</script>&'", R"("</script>&'")"},
      {"", R"("")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(RowOf(RowFormat::kJson, WithUrl(c.url)), "{\"url\":" + c.value + kRestJson);
  }
}

// Every column of JSON rows byte for byte as the library writes them.
TEST(RowFormatTest, JsonRowsAsTheLibraryWritesThem) {
  cacheindex::CacheRecord full = FullRecord("http://x/caf\xE9?a=\"1\"&b=\\");
  full.charset = "iso-8859-1\x01";
  full.expires = std::numeric_limits<int32_t>::min();
  const CachedFile file = FoundFile(uint64_t{1} << 40);
  EXPECT_EQ(RowOf(RowFormat::kJson, full, file), LibraryJsonRow(full, file));
  const cacheindex::CacheRecord bare = WithUrl("");
  EXPECT_EQ(RowOf(RowFormat::kJson, bare), LibraryJsonRow(bare, {}));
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
