// One record of the browser's cache index: the key and the data of one pair
// of the hash file, decoded field by field. Numbers are little-endian (the
// files come from 16-bit Windows), dates 4-byte seconds since 1970 (UTC). A
// string is an int32 length that counts its terminating zero, then that many
// bytes, the last of them zero; the length 0 means the string is absent.
// Texts are bytes of Windows-1252, kept as they are, up to their first zero.
//
// key:  int32 key size (the whole key) | int32 URL length | URL, zero |
//       int32 POST length: 0, or 16 and the 16-byte MD5 of the form's body
// data: int32 total size (the whole data) | int32 format version (3, 4, 5) |
//       int32 last modified | int32 last accessed | int32 expires |
//       uint32 content length | uint8 from a server of the browser's maker |
//       int32 lock date | string local name | int32 name length (unused) |
//       uint8 relative-path flag | int32 security flag |
//       versions 3 and 4: int32 key size | int32 secret key size |
//         string cipher | int32 certificate length and its bytes
//       version 5: int32 security-info length and its bytes |
//       int32 method | string POST headers | string content type |
//       string content encoding | string charset | uint8 incomplete file |
//       uint32 real content length | version 5: string page-services URL |
//       zero bytes up to the end
//
// Version 4 is taken as laid out like version 3: the two differ in nothing
// this layout names.
#ifndef ZEVRO_CACHEINDEX_CACHE_RECORD_H_
#define ZEVRO_CACHEINDEX_CACHE_RECORD_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zevro::cacheindex {

inline constexpr int32_t kFirstRecordVersion = 3;
inline constexpr int32_t kSecurityInfoVersion = 5;  // and the page-services URL
inline constexpr int32_t kLastRecordVersion = 5;
inline constexpr uint32_t kPostDigestSize = 16;
// The smallest key (an empty URL) and data (no strings, version 5).
inline constexpr size_t kMinKeySize = 13;
inline constexpr size_t kMinDataSize = 75;

// The fields of a record, its texts and byte strings held as `Bytes`.
template <typename Bytes>
struct CacheRecordFields {
  // Key.
  Bytes url;
  Bytes post_digest;  // empty, or the 16 bytes of the MD5

  // Data.
  int32_t version = 0;
  int32_t last_modified = 0;
  int32_t last_accessed = 0;
  int32_t expires = 0;
  uint32_t content_length = 0;
  uint8_t from_browser_maker = 0;
  int32_t lock_date = 0;
  std::optional<Bytes> local_name;
  int32_t name_length = 0;
  uint8_t relative_path = 0;
  int32_t security_flag = 0;
  // Versions 3 and 4.
  int32_t key_size = 0;
  int32_t secret_key_size = 0;
  std::optional<Bytes> cipher;
  Bytes certificate;
  // Version 5.
  Bytes security_info;
  int32_t method = 0;
  std::optional<Bytes> post_headers;
  std::optional<Bytes> content_type;
  std::optional<Bytes> content_encoding;
  std::optional<Bytes> charset;
  uint8_t incomplete = 0;
  uint32_t real_content_length = 0;
  std::optional<Bytes> page_services_url;  // version 5

  bool has_post() const { return !post_digest.empty(); }
};

struct CacheRecord : CacheRecordFields<std::string> {};

// The same record decoded in place: the texts and byte strings as views
// into the key and data decoded, valid as long as those bytes are. For a
// reader that only writes the fields out.
struct CacheRecordView : CacheRecordFields<std::string_view> {};

// Every field of `view` into `record` (whose strings keep their room).
void CopyRecord(const CacheRecordView& view, CacheRecord* record);
// Views of every field of `record`, valid as long as `record` is unchanged.
CacheRecordView ViewOf(const CacheRecord& record);

// Why a pair is no cache record.
enum class RecordError {
  kNone,
  kKeySize,     // the key is too short, or its size field is not its size
  kUrl,         // the URL's length runs past the key, or it does not end in a zero
  kPostLength,  // the POST length is neither 0 nor 16
  kDataSize,    // the data is too short, or its size field is not its size
  kVersion,     // a format version other than 3, 4 and 5
  kFieldCut,    // a field runs past the end of the data
  kStringEnd,   // a string's length is negative, or its last byte is not zero
                // (Texts::kWhole: or a zero comes before it)
  kPadding,     // a byte other than zero after the last field
};

// How strings are taken.
enum class Texts {
  kAsStored,  // up to the first zero, wherever it is
  kWhole,     // the only zero is the last byte, as the browser writes them
};

// Decodes the key into `record`'s url and post_digest. On an error the
// fields it decodes are left unspecified.
RecordError DecodeKey(std::string_view key, CacheRecord* record, Texts texts = Texts::kAsStored);
// Decodes the data into the other fields of `record`; on an error they are
// left unspecified.
RecordError DecodeData(std::string_view data, CacheRecord* record, Texts texts = Texts::kAsStored);
// The same into views of `key` and `data`, copying nothing.
RecordError DecodeKey(std::string_view key, CacheRecordView* record,
                      Texts texts = Texts::kAsStored);
RecordError DecodeData(std::string_view data, CacheRecordView* record,
                       Texts texts = Texts::kAsStored);

// The little-endian int32 at `bytes` (4 bytes must be there).
inline int32_t LittleEndian32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                              uint32_t{b[3]} << 24);
}

}  // namespace zevro::cacheindex

#endif  // ZEVRO_CACHEINDEX_CACHE_RECORD_H_
