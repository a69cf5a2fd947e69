#include "tools/dbcache/cache_entry.h"

#include <gtest/gtest.h>

#include <string>

namespace zevro::dbcache {
namespace {

using namespace std::string_literals;

TEST(CacheEntryTest, KeyLayout) {
  struct Case {
    CacheEntry entry;
    std::string key;
  };
  CacheEntry get;
  get.url = "http://a/";
  CacheEntry post;
  post.url = "http://b/z";
  post.post_digest = "0123456789abcdef";
  const Case cases[] = {
      {get, "\x16\0\0\0\x0A\0\0\0http://a/\0\0\0\0\0"s},
      {post,
       "\x27\0\0\0\x0B\0\0\0http://b/z\0\x10\0\0\0"
       "0123456789abcdef"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.url);
    EXPECT_EQ(EncodeKey(c.entry), c.key);
  }
}

TEST(CacheEntryTest, DataLayoutOfEachVersion) {
  CacheEntry v3;
  v3.version = 3;
  v3.last_modified = 0x01020304;
  v3.last_accessed = 0x11121314;
  v3.expires = -1;
  v3.content_length = 0xA0B0C0D0;
  v3.from_browser_maker = 1;
  v3.lock_date = 7;
  v3.local_name = "M0AB.HTM";
  v3.relative_path = 1;
  v3.security_flag = 1;
  v3.key_size = 128;
  v3.secret_key_size = 40;
  v3.cipher = "RC4";
  v3.certificate = "CERT";
  v3.method = 1;
  v3.post_headers = "";  // present and empty: length 1
  v3.content_type = "text/html";
  v3.charset = "iso-8859-1";
  v3.incomplete = 1;
  v3.real_content_length = 9;
  v3.padding = 2;
  const std::string v3_data =
      "\x7C\0\0\0"s             // total size
      "\x03\0\0\0"s             // version
      "\x04\x03\x02\x01"s       // last modified
      "\x14\x13\x12\x11"s       // last accessed
      "\xFF\xFF\xFF\xFF"s       // expires
      "\xD0\xC0\xB0\xA0"s       // content length
      "\x01"s                   // from the browser's maker
      "\x07\0\0\0"s             // lock date
      "\x09\0\0\0M0AB.HTM\0"s   // local name
      "\0\0\0\0"s               // name length
      "\x01"s                   // relative path
      "\x01\0\0\0"s             // security flag
      "\x80\0\0\0"s             // key size
      "\x28\0\0\0"s             // secret key size
      "\x04\0\0\0RC4\0"s        // cipher
      "\x04\0\0\0CERT"s         // certificate
      "\x01\0\0\0"s             // method
      "\x01\0\0\0\0"s           // POST headers, present and empty
      "\x0A\0\0\0text/html\0"s  // content type
      "\0\0\0\0"s               // no content encoding
      "\x0B\0\0\0iso-8859-1\0"s
      "\x01"s        // incomplete
      "\x09\0\0\0"s  // real content length
      "\0\0"s;       // padding
  EXPECT_EQ(EncodeData(v3), v3_data);
  EXPECT_EQ(v3_data.size(), 0x7Cu);

  // Version 4 is laid out as version 3.
  CacheEntry v4 = v3;
  v4.version = 4;
  std::string v4_data = v3_data;
  v4_data[4] = 4;
  EXPECT_EQ(EncodeData(v4), v4_data);

  // Version 5: security information instead of the cipher block, and the
  // page-services URL after the real content length.
  CacheEntry v5;
  v5.version = 5;
  v5.security_info = "SI";
  v5.page_services_url = "http://s/";
  const std::string v5_data =
      "\x57\0\0\0\x05\0\0\0"s + std::string(16, '\0') + "\0"s + "\0\0\0\0"s  // dates .. lock
      + "\0\0\0\0"s + "\0\0\0\0"s + "\x01"s + "\0\0\0\0"s  // no name, name length, flags
      + "\x02\0\0\0SI"s + "\0\0\0\0"s                      // security info, method
      + std::string(16, '\0') + "\0"s + "\0\0\0\0"s        // four strings, incomplete, real
      + "\x0A\0\0\0http://s/\0"s;
  EXPECT_EQ(EncodeData(v5), v5_data);
  EXPECT_EQ(v5_data.size(), 0x57u);
}

TEST(CacheEntryTest, Bookkeeping) {
  EXPECT_EQ(BookkeepingKey(kDiskCacheSizeKey), "INT_DiskCacheSize\0"s);
  EXPECT_EQ(EncodeInt32(0x01020304), "\x04\x03\x02\x01"s);
  EXPECT_EQ(EncodeInt32(-2), "\xFE\xFF\xFF\xFF"s);
}

}  // namespace
}  // namespace zevro::dbcache
