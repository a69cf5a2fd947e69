// The pieces a WARC file is made of: digests, record ids, header fields,
// the rebuilt HTTP heads and the gzip members.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cacheindex/cache_record.h"
#include "exporter/warc/gzip_members.h"
#include "exporter/warc/http_head.h"
#include "exporter/warc/sha1_digest.h"
#include "exporter/warc/warc_record.h"
#include "tests/support/gzip_members.h"

namespace zevro::exporter {
namespace {

// The vectors run from 0 to 6 bytes, so each possible length of padding occurs: 6, 4, 3, 1 and
// none. The SHA-1 is fed "ab" and then "c" to show that the split of the input does not matter.
// Its 20 bytes make exactly 32 Base32 characters, hence no padding in the digest.
TEST(WarcPartsTest, Base32AndSha1) {
  // RFC 4648, section 10.
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "MY======"},
      {"fo", "MZXQ===="},
      {"foo", "MZXW6==="},
      {"foob", "MZXW6YQ="},
      {"fooba", "MZXW6YTB"},
      {"foobar", "MZXW6YTBOI======"},
  };
  for (const auto& [bytes, text] : vectors) EXPECT_EQ(Base32(bytes), text) << bytes;
  Sha1 sha1;
  sha1.Update("ab");
  sha1.Update("c");
  // FIPS 180 "abc": a9993e36 4706816a ba3e2571 7850c26c 9cd0d89d.
  EXPECT_EQ(WarcDigest(sha1.Finish()), "sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5");
}

// An id depends only on the name space and the name: asking again gives the same id, while another
// name or another name space gives a different one.
TEST(WarcPartsTest, RecordIdsAreNameBasedUuids) {
  Sha1 sha1;
  sha1.Update("een cache-index");
  const Sha1Bytes space = sha1.Finish();
  std::set<std::string> ids;
  for (const char* name : {"warcinfo", "response 4096", "request 4096", "response 4200"}) {
    const std::string id = RecordId(space, name);
    EXPECT_EQ(id, RecordId(space, name));
    // 10 characters of "<urn:uuid:", 36 of the UUID and the closing ">" make 47. The version digit
    // is at 14 in the UUID, so at 24 here, and the variant digit at 19, so at 29.
    ASSERT_EQ(id.size(), 47u) << id;
    EXPECT_TRUE(id.starts_with("<urn:uuid:")) << id;
    EXPECT_EQ(id[24], '5') << id;  // version 5
    EXPECT_NE(std::string("89ab").find(id[29]), std::string::npos) << id;
    EXPECT_EQ(id.back(), '>');
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 4u);
  Sha1 other;
  other.Update("een andere cache-index");
  EXPECT_NE(RecordId(other.Finish(), "warcinfo"), RecordId(space, "warcinfo"));
}

// CR and LF are dropped from a value and the rest is kept, so the injected text stays part of the
// URI's line and adds no field.
TEST(WarcPartsTest, FieldValuesCannotEndTheirLine) {
  EXPECT_EQ(WarcHeader({{"WARC-Type", "response"}, {"WARC-Target-URI", "a\r\nWARC-Type: x"}}),
            "WARC/1.1\r\nWARC-Type: response\r\nWARC-Target-URI: aWARC-Type: x\r\n\r\n");
}

TEST(WarcPartsTest, ResponseHead) {
  cacheindex::CacheRecord record;
  record.url = "http://h/a.htm";
  record.content_type = "text/html";
  record.charset = "iso-8859-1";
  record.content_encoding = "x-gzip";
  // 10022 days of 86400 seconds and 21635 more, which is 6:00:35 on 10 June 1997.
  record.last_modified = 865922435;
  EXPECT_EQ(ResponseHead(record, 1234),
            "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=iso-8859-1\r\n"
            "Content-Encoding: x-gzip\r\nContent-Length: 1234\r\n"
            "Last-Modified: Tue, 10 Jun 1997 06:00:35 GMT\r\n\r\n");
  // Fields without a value are left out of the head, but the length is written even when it is 0.
  cacheindex::CacheRecord bare;
  bare.url = "http://h/";
  EXPECT_EQ(ResponseHead(bare, 0), "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
  cacheindex::CacheRecord hostile;
  // The type already names a charset, in whatever case, so koi8-r is not added. The encoding has
  // nothing left once CR and LF are dropped, so its field is left out.
  hostile.content_type = "text/html; Charset=utf-8\r\nSet-Cookie: a=b";
  hostile.charset = "koi8-r";
  hostile.content_encoding = "\r\n";
  EXPECT_EQ(ResponseHead(hostile, 5),
            "HTTP/1.0 200 OK\r\nContent-Type: text/html; Charset=utf-8Set-Cookie: a=b\r\n"
            "Content-Length: 5\r\n\r\n");
  EXPECT_EQ(HttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  EXPECT_EQ(HttpDate(-1), "Wed, 31 Dec 1969 23:59:59 GMT");
}

TEST(WarcPartsTest, RequestHeadOfAForm) {
  cacheindex::CacheRecord record;
  record.url = "http://www.h.nl/cgi-bin/zoek?a b#x";
  record.post_digest = std::string(16, 'm');
  // Of these lines the stored length, the one without a colon and the one without a name are left
  // out; the value of X-Veld loses the spaces around it. In the URL the space becomes %20 and the
  // fragment goes.
  record.post_headers =
      "Content-type: application/x-www-form-urlencoded\r\nContent-length: 57\r\n"
      "kapot\r\n: leeg\r\nX-Veld:  waarde \r\n";
  EXPECT_EQ(RequestHead(record),
            "POST /cgi-bin/zoek?a%20b HTTP/1.0\r\nHost: www.h.nl\r\n"
            "Content-type: application/x-www-form-urlencoded\r\nX-Veld: waarde\r\n\r\n");
  // A URL without a path asks for "/". The digest is still set, so the method stays POST.
  record.url = "http://www.h.nl";
  record.post_headers.reset();
  EXPECT_EQ(RequestHead(record), "POST / HTTP/1.0\r\nHost: www.h.nl\r\n\r\n");
}

// An output file in memory.
class StringFile final : public OutputFile {
 public:
  // The string remains the caller's and must outlive this object.
  explicit StringFile(std::string* bytes) : bytes_(bytes) {}
  bool Append(std::string_view bytes) override {
    bytes_->append(bytes);
    return true;
  }
  bool Commit() override { return true; }

 private:
  std::string* bytes_;
};

TEST(WarcPartsTest, EachRecordItsOwnGzipMember) {
  std::string file;
  StringFile out(&file);
  std::string large(3 << 20, 'x');
  // Every seventh byte varies, so the 3 MiB are not one long run of the same letter.
  for (size_t i = 0; i < large.size(); i += 7) large[i] = static_cast<char>(i);
  {
    GzipMembers gzip(out);
    ASSERT_TRUE(gzip.Add("een ") && gzip.Add("record") && gzip.End());
    ASSERT_TRUE(gzip.End());  // an empty member
    ASSERT_TRUE(gzip.Add(large) && gzip.End());
  }
  bool whole = false;
  std::vector<std::string> members;
  for (const GzipMember& member : ReadGzipMembers(file, &whole)) members.push_back(member.bytes);
  EXPECT_TRUE(whole);
  EXPECT_EQ(members, (std::vector<std::string>{"een record", "", large}));
  // No name and no time: the same bytes give the same file.
  std::string again;
  StringFile out_again(&again);
  GzipMembers gzip(out_again);
  ASSERT_TRUE(gzip.Add("een record") && gzip.End());
  // One Add here against two above: how the bytes are cut up leaves no trace in the member.
  EXPECT_EQ(again, file.substr(0, again.size()));
  EXPECT_EQ(again.substr(4, 4), std::string(4, '\0'));  // the member's time
}

}  // namespace
}  // namespace zevro::exporter
