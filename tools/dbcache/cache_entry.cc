/*
 * Serialises a CacheEntry into the key and data byte strings that the hash file stores. Both
 * encoders build the body first and put the total size in front last, because that size is known
 * only then and counts its own four bytes. The small Put helpers append to one growing string, so
 * the order of the calls is the layout on disk.
 */
#include "tools/dbcache/cache_entry.h"

namespace zevro::dbcache {
namespace {

constexpr int32_t kSecurityInfoVersion = 5;

// Shifting fixes the byte order whatever the host's is: 600 (0x258) becomes 58 02 00 00.
void PutUint32(uint32_t value, std::string& out) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void PutInt32(int32_t value, std::string& out) { PutUint32(static_cast<uint32_t>(value), out); }

// An absent string and an empty one stay distinct: absent gives length 0 and nothing else, empty
// gives length 1 and the zero byte.
void PutString(const std::optional<std::string>& text, std::string& out) {
  if (!text) {
    PutInt32(0, out);
    return;
  }
  PutUint32(static_cast<uint32_t>(text->size() + 1), out);
  out += *text;
  out += '\0';
}

}  // namespace

std::string EncodeKey(const CacheEntry& entry) {
  std::string body;
  PutUint32(static_cast<uint32_t>(entry.url.size() + 1), body);
  body += entry.url;
  body += '\0';
  PutUint32(static_cast<uint32_t>(entry.post_digest.size()), body);
  body += entry.post_digest;
  std::string key;
  // For a 20-character URL without a POST digest the body has 4 + 21 + 4 = 29 bytes, so the size
  // written is 33.
  PutUint32(static_cast<uint32_t>(body.size() + 4), key);
  return key + body;
}

std::string EncodeData(const CacheEntry& entry) {
  std::string body;
  PutInt32(entry.version, body);
  PutInt32(entry.last_modified, body);
  PutInt32(entry.last_accessed, body);
  PutInt32(entry.expires, body);
  PutUint32(entry.content_length, body);
  body += static_cast<char>(entry.from_browser_maker);
  PutInt32(entry.lock_date, body);
  PutString(entry.local_name, body);
  PutInt32(entry.name_length, body);
  body += static_cast<char>(entry.relative_path);
  PutInt32(entry.security_flag, body);
  // The version alone picks the branch; fields of the other layout are dropped silently, even when
  // set.
  if (entry.version >= kSecurityInfoVersion) {
    PutUint32(static_cast<uint32_t>(entry.security_info.size()), body);
    body += entry.security_info;
  } else {
    PutInt32(entry.key_size, body);
    PutInt32(entry.secret_key_size, body);
    PutString(entry.cipher, body);
    PutUint32(static_cast<uint32_t>(entry.certificate.size()), body);
    body += entry.certificate;
  }
  PutInt32(entry.method, body);
  PutString(entry.post_headers, body);
  PutString(entry.content_type, body);
  PutString(entry.content_encoding, body);
  PutString(entry.charset, body);
  body += static_cast<char>(entry.incomplete);
  PutUint32(entry.real_content_length, body);
  if (entry.version >= kSecurityInfoVersion) PutString(entry.page_services_url, body);
  // Appended before the size is taken, so the total counts the padding.
  body.append(entry.padding, '\0');
  std::string data;
  PutUint32(static_cast<uint32_t>(body.size() + 4), data);
  return data + body;
}

std::string BookkeepingKey(std::string_view name) {
  std::string key(name);
  key += '\0';
  return key;
}

std::string EncodeInt32(int32_t value) {
  std::string out;
  PutInt32(value, out);
  return out;
}

}  // namespace zevro::dbcache
