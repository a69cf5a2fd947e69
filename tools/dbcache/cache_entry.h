// One cached URL as the browser stores it in its cache index: a key and a
// data value of one hash-file pair, written here field by field. All numbers
// are little-endian; a string is an int32 length that counts its zero byte,
// then the bytes and the zero; the length 0 means the string is absent.
//
// key:  int32 key size (the whole key) | int32 URL length | URL, zero |
//       int32 POST length: 0, or 16 followed by the 16-byte MD5 of the body
// data: int32 total size (the whole data) | int32 format version |
//       int32 last modified | int32 last accessed | int32 expires |
//       uint32 content length | uint8 from a server of the browser's maker |
//       int32 lock date | string local name | int32 name length (0) |
//       uint8 relative-path flag | int32 security flag |
//       versions 3 and 4: int32 key size, int32 secret key size, string
//         cipher, int32 certificate length and the certificate's bytes |
//       version 5: int32 security-info length and its bytes |
//       int32 method | string POST headers | string content type |
//       string content encoding | string charset | uint8 incomplete file |
//       uint32 real content length | version 5: string page-services URL |
//       zero padding
//
// Three pairs are the cache's bookkeeping instead: the keys
// "INT_DiskCacheSize" and "INT_DiskCacheNumber" (each with its zero byte)
// hold a 4-byte number, "INT_ExternalCacheNameString" a string.
#ifndef ZEVRO_TOOLS_DBCACHE_CACHE_ENTRY_H_
#define ZEVRO_TOOLS_DBCACHE_CACHE_ENTRY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zevro::dbcache {

inline constexpr std::string_view kDiskCacheSizeKey = "INT_DiskCacheSize";
inline constexpr std::string_view kDiskCacheNumberKey = "INT_DiskCacheNumber";
inline constexpr std::string_view kExternalCacheNameKey = "INT_ExternalCacheNameString";

// The POST length of a key whose URL was fetched with a form's body.
inline constexpr int32_t kPostDigestLength = 16;

struct CacheEntry {
  // Key.
  std::string url;
  std::string post_digest;  // empty, or the 16 bytes of an MD5

  // Data.
  int32_t version = 3;
  int32_t last_modified = 0;
  int32_t last_accessed = 0;
  int32_t expires = 0;
  uint32_t content_length = 0;
  uint8_t from_browser_maker = 0;
  int32_t lock_date = 0;
  std::optional<std::string> local_name;
  int32_t name_length = 0;  // unused by the browser, always 0 there
  uint8_t relative_path = 1;
  int32_t security_flag = 0;
  // Versions 3 and 4.
  int32_t key_size = 0;
  int32_t secret_key_size = 0;
  std::optional<std::string> cipher;
  std::string certificate;
  // Version 5.
  std::string security_info;
  int32_t method = 0;
  std::optional<std::string> post_headers;
  std::optional<std::string> content_type;
  std::optional<std::string> content_encoding;
  std::optional<std::string> charset;
  uint8_t incomplete = 0;
  uint32_t real_content_length = 0;
  std::optional<std::string> page_services_url;  // version 5
  uint32_t padding = 0;                          // zero bytes after the last field

  bool operator==(const CacheEntry&) const = default;
};

// The key and data bytes of `entry`, laid out as above. A string field that
// holds a zero byte is written as given (its length still counts one zero).
std::string EncodeKey(const CacheEntry& entry);
std::string EncodeData(const CacheEntry& entry);

// The key of a bookkeeping pair: the name and its zero byte.
std::string BookkeepingKey(std::string_view name);

// A 4-byte little-endian number, as the bookkeeping values hold them.
std::string EncodeInt32(int32_t value);

}  // namespace zevro::dbcache

#endif  // ZEVRO_TOOLS_DBCACHE_CACHE_ENTRY_H_
