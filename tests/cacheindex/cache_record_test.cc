/*
 * Checks the decoding of single records, without a hash file around them. Entries are encoded by
 * the dbcache writer, then DecodeKey and DecodeData fill one CacheRecord from the two byte
 * strings, and SameFields compares it with the entry. FullEntry supplies a well-filled entry for a
 * given version, and the refusal test damages the bytes of such an entry one place at a time. The
 * key is decoded before the data throughout.
 */
#include "cacheindex/cache_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "tests/cacheindex/cacheindex_fixture.h"
#include "tools/dbcache/cache_entry.h"

namespace zevro::cacheindex {
namespace {

using namespace std::string_literals;
using dbcache::CacheEntry;

// Fills the fields with values that are easily lost on the way: bytes above 0x7F, a negative date,
// 32-bit limits, zeros inside binary strings, and a present but empty charset as opposed to an
// absent one.
CacheEntry FullEntry(int32_t version) {
  CacheEntry e;
  e.url = "http://www.example.org/caf\xE9?q=\x80";
  e.post_digest = "0123456789ABCDEF";
  e.version = version;
  e.last_modified = 852076800;
  e.last_accessed = -5;
  e.expires = 0x7FFFFFFF;
  e.content_length = 0xFFFFFFFF;
  e.from_browser_maker = 1;
  e.lock_date = 3;
  e.local_name = "M0ABCDEF.HTM";
  // The length of the local name above without a closing zero: 8 + 1 + 3 = 12.
  e.name_length = 12;
  e.relative_path = 1;
  e.security_flag = 1;
  e.key_size = 128;
  e.secret_key_size = 40;
  e.cipher = "RC4-40";
  // The s suffix keeps the leading zero: as a plain literal this would end at once and give an
  // empty string, not 7 bytes.
  e.certificate = "\0\1\2cert"s;
  e.security_info = "\0info"s;
  e.method = 1;
  e.post_headers = "Content-type: a/b\r\n";
  e.content_type = "text/html";
  e.content_encoding = "x-gzip";
  e.charset = "";
  e.incomplete = 1;
  e.real_content_length = 77;
  e.page_services_url = "http://s/";
  e.padding = 3;
  // SameFields compares all fields whatever the version, so those that a version does not carry
  // must hold here what the decoder leaves for them: empty, absent or 0.
  if (version < 5) {
    e.security_info.clear();
    e.page_services_url.reset();
  } else {
    e.key_size = e.secret_key_size = 0;
    e.cipher.reset();
    e.certificate.clear();
  }
  return e;
}

TEST(CacheRecordTest, DecodesWhatTheWriterEncodes) {
  CacheEntry absent;  // every string absent
  absent.url = "h";
  const CacheEntry cases[] = {FullEntry(3), FullEntry(4), FullEntry(5), absent};
  for (const CacheEntry& entry : cases) {
    SCOPED_TRACE(entry.version);
    // A new record for each entry, so that nothing left from the one before can hide a field the
    // decoder fails to set.
    CacheRecord record;
    ASSERT_EQ(DecodeKey(dbcache::EncodeKey(entry), &record), RecordError::kNone);
    ASSERT_EQ(DecodeData(dbcache::EncodeData(entry), &record), RecordError::kNone);
    std::string why;
    EXPECT_TRUE(SameFields(record, entry, &why)) << why;
    EXPECT_EQ(record.has_post(), !entry.post_digest.empty());
  }
}

// The reader decodes every pair into one record: nothing of a record of
// another version, or of a string the next one lacks, stays behind.
TEST(CacheRecordTest, DecodesIntoAReusedRecord) {
  CacheEntry bare;
  bare.url = "http://b/";
  bare.version = 4;
  // The step from version 5 to 3 must drop security_info and page_services_url, the step back to 5
  // must drop the cipher, certificate and key sizes, and the bare entry must drop the remaining
  // strings.
  const CacheEntry sequence[] = {FullEntry(5), FullEntry(3), FullEntry(5), bare};
  CacheRecord record;
  for (const CacheEntry& entry : sequence) {
    SCOPED_TRACE(entry.version);
    ASSERT_EQ(DecodeKey(dbcache::EncodeKey(entry), &record), RecordError::kNone);
    ASSERT_EQ(DecodeData(dbcache::EncodeData(entry), &record), RecordError::kNone);
    std::string why;
    EXPECT_TRUE(SameFields(record, entry, &why)) << why;
  }
}

TEST(CacheRecordTest, TextsEndAtTheirFirstZero) {
  CacheEntry entry;
  // The string holds 11 bytes with the zero inside; the decoded URL must be the 9 before it.
  entry.url = "http://a/\0b"s;
  entry.content_type = "text/html\0junk"s;
  CacheRecord record;
  ASSERT_EQ(DecodeKey(dbcache::EncodeKey(entry), &record), RecordError::kNone);
  ASSERT_EQ(DecodeData(dbcache::EncodeData(entry), &record), RecordError::kNone);
  EXPECT_EQ(record.url, "http://a/");
  EXPECT_EQ(record.content_type, "text/html");
}

// Each way a pair can fail to be a record, made by changing the bytes of a
// good one.
TEST(CacheRecordTest, RefusesMalformedPairs) {
  const CacheEntry entry = FullEntry(3);
  const std::string key = dbcache::EncodeKey(entry);
  const std::string data = dbcache::EncodeData(entry);
  // Counts the closing zero. The URL starts at byte 8 of the key, behind the size and URL length
  // fields; its 31 characters put the zero at byte 39 and the POST length at byte 40.
  const size_t url_length = entry.url.size() + 1;
  // Offsets in the data: the local name's length follows the 33 bytes of
  // size, version, dates, content length, maker flag and lock date.
  const size_t name_at = 29;
  struct Case {
    const char* name;
    std::string key;
    std::string data;
    RecordError error;
  };
  // `put` over the bytes from `at` on (copied: GCC 12 at -O3 reports a
  // false -Wrestrict for std::string::replace here).
  auto with = [](std::string bytes, size_t at, std::string_view put) {
    // Grows the copy when the patch reaches past its end, and never shrinks it; std::copy does not
    // make room by itself.
    bytes.resize(std::max(bytes.size(), at + put.size()));
    std::copy(put.begin(), put.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
  };
  // Numbers are little-endian, and patches with zeros need the s suffix or they would stop at the
  // first one. The key with an added "x" also has its size field raised, so only the byte left
  // over gives it away. A string length of 65535 runs past the data and is kFieldCut, while -2 is
  // kStringEnd. Versions 2 and 6 lie just outside the accepted 3 to 5. The entry has 3 bytes of
  // padding, so the last byte of the data is one of them.
  const Case cases[] = {
      {"key too short", key.substr(0, 12), data, RecordError::kKeySize},
      {"key size field", with(key, 0, "\x07\0\0\0"s), data, RecordError::kKeySize},
      {"key longer than its fields",
       with(key, 0, dbcache::EncodeInt32(int32_t(key.size() + 1))) + "x", data,
       RecordError::kKeySize},
      {"URL length zero", with(key, 4, "\0\0\0\0"s), data, RecordError::kUrl},
      {"URL length negative", with(key, 4, "\xFF\xFF\xFF\xFF"s), data, RecordError::kUrl},
      {"URL length past the key", with(key, 4, dbcache::EncodeInt32(int32_t(key.size()))), data,
       RecordError::kUrl},
      {"URL without its zero", with(key, 8 + url_length - 1, "x"), data, RecordError::kUrl},
      {"POST length 8", with(key, 8 + url_length, "\x08\0\0\0"s), data, RecordError::kPostLength},
      {"data too short", key, data.substr(0, 40), RecordError::kDataSize},
      {"data size field", key, with(data, 0, "\x10\0\0\0"s), RecordError::kDataSize},
      {"version 2", key, with(data, 4, "\x02\0\0\0"s), RecordError::kVersion},
      {"version 6", key, with(data, 4, "\x06\0\0\0"s), RecordError::kVersion},
      {"string past the end", key, with(data, name_at, "\xFF\xFF\0\0"s), RecordError::kFieldCut},
      {"string length negative", key, with(data, name_at, "\xFE\xFF\xFF\xFF"s),
       RecordError::kStringEnd},
      {"string without its zero", key, with(data, name_at + 4 + 12, "x"), RecordError::kStringEnd},
      {"a byte in the padding", key, with(data, data.size() - 1, "\x01"), RecordError::kPadding},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CacheRecord record;
    RecordError error = DecodeKey(c.key, &record);
    // Data is decoded only behind a good key, so the cases with damaged data also rely on their
    // key being accepted.
    if (error == RecordError::kNone) error = DecodeData(c.data, &record);
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace zevro::cacheindex
