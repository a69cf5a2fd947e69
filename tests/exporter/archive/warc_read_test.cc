// The WARC file read back by warcio, a reader that no one here wrote: every
// record parses, every digest verifies, the target URIs are the live records
// with cached files, and the payloads are those files byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "tests/exporter/archive/archive_fixture.h"
#include "tests/exporter/zevexport_fixture.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/gzip_members.h"
#include "tests/support/paused_run.h"
#include "tests/support/program_dir.h"
#include "tests/support/temp_dir.h"
#include "tools/dbcache/used_cache.h"

namespace zevro::archive {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// An address as a URI: every byte that a URI cannot hold percent-encoded.
std::string AsUri(const std::string& url) {
  std::string uri;
  char escape[4];
  for (const char c : url) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F || std::string("\"<>\\^`{|}[]").find(c) != std::string::npos) {
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      uri += escape;
    } else {
      uri += c;
    }
  }
  return uri;
}

// A live record with its cached file, as the WARC file should hold it.
struct Expected {
  dbcache::CacheEntry entry;
  std::string file;
};

// Reads the WARC file `warc` back with warcio and checks it against
// `expected`, with `work` a folder for the payloads.
void CheckWarcFile(const std::string& warc, const std::vector<Expected>& expected,
                   const std::string& work) {
  const std::string dump = work + "/payloads";
  fs::remove_all(dump);
  fs::create_directories(dump);
  const ProgramRun read = RunNode("read_warc.mjs", {warc, dump});
  ASSERT_EQ(read.status, 0) << read.err;
  std::vector<json> records;
  for (const std::string& line : exporter::Lines(read.out)) records.push_back(json::parse(line));

  size_t posts = 0;
  std::multimap<std::string, const Expected*> by_uri;
  for (const Expected& e : expected) {
    by_uri.emplace(AsUri(e.entry.url), &e);
    posts += !e.entry.post_digest.empty();
  }
  ASSERT_EQ(records.size(), 1 + expected.size() + posts);

  // Each record its own gzip member, where warcio found it.
  bool whole = false;
  const std::vector<GzipMember> members = ReadGzipMembers(ReadFile(warc), &whole);
  EXPECT_TRUE(whole);
  ASSERT_EQ(members.size(), records.size());

  const json& info = records[0];
  EXPECT_EQ(info["type"], "warcinfo");
  EXPECT_NE(info["info"].get<std::string>().find("software: zevexport"), std::string::npos);
  std::set<std::string> ids;
  std::multiset<std::string> targets;
  std::string request_id;
  for (size_t i = 0; i < records.size(); ++i) {
    const json& record = records[i];
    SCOPED_TRACE(record.dump());
    EXPECT_EQ(record["offset"].get<size_t>(), members[i].offset);
    EXPECT_TRUE(record["blockDigestOk"].get<bool>());
    EXPECT_EQ(record["contentLength"], record["blockLength"]);
    EXPECT_TRUE(ids.insert(record["id"].get<std::string>()).second);
    if (i > 0) {
      EXPECT_EQ(record["warcinfoId"], info["id"]);
    }
    if (record["type"] == "request") {
      EXPECT_EQ(record["method"], "POST");
      request_id = record["id"];
      ASSERT_LT(i + 1, records.size());
      EXPECT_EQ(records[i + 1]["type"], "response");
      EXPECT_EQ(records[i + 1]["target"], record["target"]);
      EXPECT_EQ(records[i + 1]["concurrentTo"], request_id);
      continue;
    }
    if (record["type"] != "response") continue;
    const std::string target = record["target"];
    targets.insert(target);
    EXPECT_EQ(record["status"], 200);
    EXPECT_TRUE(record["payloadDigestOk"].get<bool>());
    // The payload is the cached file of a record of that address.
    const std::string payload = ReadFile(dump + "/" + std::to_string(i));
    const Expected* match = nullptr;
    for (auto [it, end] = by_uri.equal_range(target); it != end; ++it) {
      if (it->second->file == payload) match = it->second;
    }
    ASSERT_NE(match, nullptr) << "no record of " << target << " has this payload";
    const dbcache::CacheEntry& entry = match->entry;
    EXPECT_EQ(record["concurrentTo"].is_null(), entry.post_digest.empty());
    const int32_t date = entry.last_accessed != 0 ? entry.last_accessed : entry.last_modified;
    EXPECT_EQ(record["date"], exporter::UtcText(date));
    const json& headers = record["headers"];
    EXPECT_EQ(headers["content-length"], std::to_string(payload.size()));
    if (entry.last_modified != 0) {
      EXPECT_TRUE(headers.contains("last-modified"));
    }
    if (entry.content_type && entry.charset) {
      EXPECT_EQ(headers["content-type"], *entry.content_type + "; charset=" + *entry.charset);
    }
    if (entry.content_encoding) {
      EXPECT_EQ(headers["content-encoding"], *entry.content_encoding);
    }
  }
  std::multiset<std::string> expected_targets;
  for (const auto& [uri, e] : by_uri) expected_targets.insert(uri);
  EXPECT_EQ(targets, expected_targets);
}

// Writes the WARC file of `cache` and checks it as CheckWarcFile does;
// `expected_err`: the lines standard error should hold.
void CheckReadBack(const std::string& cache, const std::vector<Expected>& expected,
                   const std::string& work, const std::string& expected_err = "") {
  const std::string warc = work + "/cache.warc.gz";
  const exporter::RunResult run = exporter::RunZevexport({"warc", cache, warc});
  ASSERT_EQ(run.status, expected_err.empty() ? 0 : 2) << run.err;
  EXPECT_EQ(run.err, expected_err);
  CheckWarcFile(warc, expected, work);
}

TEST(WarcReadBackTest, RealLibraryCache) {
  ZEVRO_SKIP_WITHOUT_DB185();
  std::string why;
  if (!NodeModules(&why)) GTEST_SKIP() << why;
  TempDir dir;
  std::string error;
  const auto summary = WriteLinkedCache(dir.path() + "/cache", 600, 5, &error);
  ASSERT_TRUE(summary) << error;
  std::vector<Expected> expected;
  size_t charsets = 0;
  size_t encodings = 0;
  for (const dbcache::LiveRecord& live : summary->live) {
    if (live.file_name.empty()) continue;
    expected.push_back({live.entry, ReadFile(dir.path() + "/cache/" + live.file_name)});
    charsets += live.entry.charset.has_value();
    encodings += live.entry.content_encoding.has_value();
  }
  ASSERT_GT(charsets, 0u);
  ASSERT_GT(encodings, 0u);
  CheckReadBack(dir.path() + "/cache", expected, dir.path());
}

TEST(WarcReadBackTest, HostileCache) {
  ZEVRO_SKIP_WITHOUT_DB185();
  std::string why;
  if (!NodeModules(&why)) GTEST_SKIP() << why;
  TempDir dir;
  std::vector<CacheRecordFile> records = HostileRecords();
  // A form's answer whose stored headers try to add lines of their own.
  CacheRecordFile post = records.front();
  post.entry.url = "http://boos.example/cgi-bin/zoek";
  post.entry.local_name = "M0POST00.HTM";
  post.entry.post_digest = std::string(16, '\x5A');
  post.entry.method = 1;
  post.entry.post_headers =
      "Content-type: text/plain\r\nContent-length: 9\r\n\r\nGET / HTTP/1.0\r\n";
  post.entry.content_type = "text/html\r\n\r\nHTTP/1.0 404";
  post.file = "antwoord";
  records.push_back(post);
  std::string error;
  ASSERT_TRUE(WriteCache(dir.path() + "/cache", records, &error)) << error;
  fs::create_symlink(dir.path() + "/cache/fat.db", dir.path() + "/cache/M0LINK00.TXT");
  std::vector<Expected> expected;
  std::string err;
  for (const CacheRecordFile& record : records) {
    if (!record.file) continue;
    if (record.entry.url.empty()) {
      // No target URI, no WARC record: left out and told.
      err = "zevexport: " + dir.path() + "/cache/" + *record.entry.local_name +
            ": the record has no address and is not in the WARC file\n";
      continue;
    }
    Expected e{record.entry, *record.file};
    e.entry.url = e.entry.url.substr(0, e.entry.url.find('\0'));
    expected.push_back(e);
  }
  ASSERT_NE(err, "");
  CheckReadBack(dir.path() + "/cache", expected, dir.path(), err);
}

// A cached file over the size held in memory (64 MiB) that becomes
// shorter, or longer, after it was opened and before it is read through,
// written to a file and to a pipe: every record read back is whole and
// matches its headers; the short file's record is left out and said so,
// the long one's holds the bytes the file had when it was opened.
TEST(WarcReadBackTest, ALargeCachedFileThatChangesWhileItIsRead) {
  ZEVRO_SKIP_WITHOUT_DB185();
  std::string why;
  if (!NodeModules(&why)) GTEST_SKIP() << why;
  constexpr uint64_t kLarge = (64u << 20) + 4099;
  struct Case {
    const char* name;
    bool shrinks;
    bool piped;
  };
  for (const Case& c :
       {Case{"shrinks, into a file", true, false}, Case{"shrinks, into a pipe", true, true},
        Case{"grows, into a file", false, false}, Case{"grows, into a pipe", false, true}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string cache = dir.path() + "/cache";
    std::vector<CacheRecordFile> records;
    for (const char* name : {"M0KLEIN1.HTM", "M0GROOT0.MPG", "M0KLEIN2.HTM"}) {
      CacheRecordFile record;
      record.entry.url = std::string("http://groot.example/") + name;
      record.entry.local_name = name;
      record.entry.content_type = "text/html";
      record.entry.last_accessed = 870000000;
      record.file = std::string("<p>") + name;
      records.push_back(record);
    }
    CacheRecordFile& large = records[1];
    large.entry.content_type = "video/mpeg";
    large.file = "";
    std::string error;
    ASSERT_TRUE(WriteCache(cache, records, &error)) << error;
    // Mostly a hole, with bytes of its own at both ends.
    const std::string path = cache + "/M0GROOT0.MPG";
    WriteFile(path, "\0\0\1\xBA begin");
    fs::resize_file(path, kLarge - 4);
    {
      std::ofstream end(path, std::ios::binary | std::ios::app);
      end << "eind";
    }
    const std::string original_end = ReadFile(path).substr(kLarge - 4);

    const std::string warc = dir.path() + "/cache.warc.gz";
    // Its messages in English.
    const std::string program = std::string("env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=") +
                                kEnglishLocale + " '" ZEVEXPORT_PATH "'";
    const std::string command = c.piped ? "bash -o pipefail -c \"" + program + " warc '" + cache +
                                              "' - | cat > '" + warc + "'\""
                                        : program + " warc '" + cache + "' '" + warc + "'";
    PausedRun run(dir.path(), command, path, 1, dir.path() + "/stderr");
    ASSERT_TRUE(run.WaitForStop());
    if (c.shrinks) {
      fs::resize_file(path, 10u << 20);
    } else {
      std::ofstream more(path, std::ios::binary | std::ios::app);
      more << std::string(1u << 20, 'x');
    }
    const int status = run.Finish();
    const std::string err = ReadFile(dir.path() + "/stderr");

    std::vector<Expected> expected;
    for (const CacheRecordFile& record : records) {
      if (!record.file || record.entry.url.empty()) continue;
      if (record.entry.local_name == large.entry.local_name) {
        if (c.shrinks) continue;
        std::string bytes = ReadFile(path);
        bytes.resize(kLarge);  // as it was when it was opened
        EXPECT_EQ(bytes.substr(kLarge - 4), original_end);
        expected.push_back({record.entry, std::move(bytes)});
        continue;
      }
      Expected e{record.entry, *record.file};
      e.entry.url = e.entry.url.substr(0, e.entry.url.find('\0'));
      expected.push_back(e);
    }
    if (c.shrinks) {
      EXPECT_EQ(status, 2) << err;
      EXPECT_NE(err.find("zevexport: " + path +
                         ": the cached file cannot be read whole (a read failed, or it became "
                         "shorter) and is not in the WARC file\n"),
                std::string::npos)
          << err;
    } else {
      EXPECT_EQ(status, 0) << err;
    }
    CheckWarcFile(warc, expected, dir.path());
  }
}

// Bodies that the server sent compressed and the cache kept so: decoded in
// the mirror's copies (a page's links rewritten in its decoded text, its
// title in the report), kept in the WARC file as they were stored with
// their Content-Encoding, where warcio decodes them as a replay tool does.
// A body that does not decode, and one of a few KB that would decode past
// the bound, are copied as they were stored, each with a line.
TEST(CompressedBodyTest, DecodedInTheMirrorKeptAsStoredInTheWarc) {
  ZEVRO_SKIP_WITHOUT_DB185();
  std::string why;
  if (!NodeModules(&why)) GTEST_SKIP() << why;
  TempDir dir;
  std::string words;
  for (uint32_t x = 1; words.size() < 3000; x = x * 1103515245 + 12345) {
    words += static_cast<char>('a' + (x >> 16) % 26);
    if ((x >> 9) % 6 == 0) words += ' ';
  }
  const std::string page = "<html><head><title>Ingepakt</title></head><body>" + words +
                           "<a href=\"../kaal/tekst.txt\">tekst</a></body></html>";
  const std::string text = "Platte tekst, ingepakt.\r\n" + words;
  const std::string bomb = Compressed(std::string(16u << 20, '\0'), kGzipForm);
  ASSERT_LT(bomb.size(), 20000u);
  struct Body {
    const char* url;
    const char* type;
    const char* encoding;
    std::string stored;
    std::optional<std::string> decoded;  // nullopt: copied as stored
  };
  const std::vector<Body> bodies = {
      {"http://gz.example/ingepakt/pagina.htm", "text/html", "gzip", Compressed(page, kGzipForm),
       page},
      {"http://gz.example/kaal/tekst.txt", "text/plain", "deflate", Compressed(text, kZlibForm),
       text},
      {"http://gz.example/kaal/rauw.txt", "text/plain", "Deflate",
       Compressed(text, kRawDeflateForm), text},
      {"http://gz.example/kaal/kapot.txt", "text/plain", "x-gzip", "geen gzip, maar tekst",
       std::nullopt},
      {"http://gz.example/kaal/bom.txt", "text/plain", "gzip", bomb, std::nullopt},
  };
  std::vector<CacheRecordFile> records;
  for (size_t i = 0; i < bodies.size(); ++i) {
    CacheRecordFile record;
    record.entry.url = bodies[i].url;
    record.entry.local_name = "M0GZIP0" + std::to_string(i) + ".TXT";
    record.entry.content_type = bodies[i].type;
    record.entry.content_encoding = bodies[i].encoding;
    record.entry.content_length = static_cast<uint32_t>(bodies[i].stored.size());
    record.entry.last_accessed = 870000000;
    record.file = bodies[i].stored;
    records.push_back(record);
  }
  const std::string cache = dir.path() + "/cache";
  std::string error;
  ASSERT_TRUE(WriteCache(cache, records, &error)) << error;

  const std::string mirror = dir.path() + "/spiegel";
  const exporter::RunResult mirrored = exporter::RunZevexport({"mirror", cache, mirror});
  EXPECT_EQ(mirrored.status, 0) << mirrored.err;
  // One line each, in the cache index's order.
  std::vector<std::string> lines = exporter::Lines(mirrored.err);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(
      lines,
      (std::vector<std::string>{
          "zevexport: " + cache +
              "/M0GZIP03.TXT: the cached file does not decode as its content "
              "encoding x-gzip says; it is copied as it was stored",
          "zevexport: " + cache + "/M0GZIP04.TXT: the cached file would decode to more than " +
              std::to_string(bomb.size() * 64) + " bytes; it is copied as it was stored",
      }));
  bool ok = false;
  std::map<std::string, ReportedRow> rows;
  for (ReportedRow& row : ReadReport(mirror + "/index.html", &ok)) rows[row.url] = row;
  ASSERT_TRUE(ok);
  for (const Body& body : bodies) {
    SCOPED_TRACE(body.url);
    const ReportedRow& row = rows.at(body.url);
    ASSERT_FALSE(row.href.empty());
    const std::string copy = ReadFile(fs::path(mirror) / DecodePercent(row.href));
    EXPECT_TRUE(copy == body.decoded.value_or(body.stored)) << copy.size();
  }
  EXPECT_EQ(rows.at(bodies[0].url).title, "Ingepakt");

  std::vector<Expected> expected;
  for (const CacheRecordFile& record : records) expected.push_back({record.entry, *record.file});
  CheckReadBack(cache, expected, dir.path());
  // warcio decodes each body as its Content-Encoding says.
  std::set<std::string> contents;
  for (const auto& entry : fs::directory_iterator(dir.path() + "/payloads")) {
    if (entry.path().extension() == ".content") contents.insert(ReadFile(entry.path()));
  }
  EXPECT_EQ(contents.count(page), 1u);
  EXPECT_EQ(contents.count(text), 1u);
}

}  // namespace
}  // namespace zevro::archive
