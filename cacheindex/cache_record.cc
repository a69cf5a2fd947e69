#include "cacheindex/cache_record.h"

#include <cstdint>
#include <cstring>

#include "platform/byte_words.h"

namespace zevro::cacheindex {
namespace {

// The place of the first zero among the `n` bytes at `p`, or `n`. Texts
// hold none but their last byte, which eight bytes at a time tell soon.
size_t FirstZero(const char* p, size_t n) {
  size_t at = 0;
  for (; at + 8 <= n; at += 8) {
    if (HasZeroByte(LoadWord(p + at))) break;
  }
  while (at < n && p[at] != '\0') ++at;
  return at;
}

// Whether the `n` bytes at `p` are all zero.
bool AllZero(const char* p, size_t n) {
  size_t at = 0;
  for (; at + 8 <= n; at += 8) {
    uint64_t word;
    std::memcpy(&word, p + at, 8);
    if (word != 0) return false;
  }
  for (; at < n; ++at) {
    if (p[at] != '\0') return false;
  }
  return true;
}

// Reads the fields of a key or a data value in order from `at` on. Each
// read gives false, the reason in error(), when its field runs past the
// end or is malformed; texts and byte strings come out as views.
class FieldReader {
 public:
  FieldReader(std::string_view bytes, size_t at, Texts texts)
      : at_(bytes.data() + at), end_(bytes.data() + bytes.size()), texts_(texts) {}

  RecordError error() const { return error_; }
  std::string_view rest() const { return std::string_view(at_, Remaining()); }

  bool Int32(int32_t* out) {
    if (Remaining() < 4) return Fail(RecordError::kFieldCut);
    *out = LittleEndian32(at_);
    at_ += 4;
    return true;
  }
  bool Uint32(uint32_t* out) {
    int32_t value = 0;
    if (!Int32(&value)) return false;
    *out = static_cast<uint32_t>(value);
    return true;
  }
  bool Uint8(uint8_t* out) {
    if (Remaining() < 1) return Fail(RecordError::kFieldCut);
    *out = static_cast<uint8_t>(*at_++);
    return true;
  }
  // An int32 length and that many bytes.
  bool CountedBytes(std::string_view* out) {
    int32_t count = 0;
    if (!Int32(&count)) return false;
    if (count < 0 || static_cast<uint64_t>(count) > Remaining()) {
      return Fail(RecordError::kFieldCut);
    }
    *out = std::string_view(at_, static_cast<size_t>(count));
    at_ += count;
    return true;
  }
  // A string: absent when its length is 0.
  bool String(std::optional<std::string_view>* out) {
    int32_t length = 0;
    if (!Int32(&length)) return false;
    // Lengths 0 and 1 differ: 0 resets the optional, while 1 is a lone zero byte and gives a
    // present, empty text.
    if (length == 0) {
      out->reset();
      return true;
    }
    if (length < 0) return Fail(RecordError::kStringEnd);
    const size_t size = static_cast<size_t>(length);
    if (size > Remaining()) return Fail(RecordError::kFieldCut);
    const char* text = at_;
    // The cursor passes the whole counted length even when the text ends sooner, so the next field
    // is read from its right place. For length 5 and the bytes a, b, 0, c, 0, kAsStored gives "ab"
    // and kWhole fails, as the first zero is at 2 and not at 4.
    at_ += size;
    if (text[size - 1] != '\0') return Fail(RecordError::kStringEnd);
    const size_t end = FirstZero(text, size - 1);
    if (texts_ == Texts::kWhole && end != size - 1) return Fail(RecordError::kStringEnd);
    *out = std::string_view(text, end);
    return true;
  }

 private:
  size_t Remaining() const { return static_cast<size_t>(end_ - at_); }
  bool Fail(RecordError error) {
    error_ = error;
    return false;
  }

  const char* at_;
  const char* end_;
  Texts texts_;
  RecordError error_ = RecordError::kNone;
};

// A text or byte string of one kind of record into the other: copied into
// a string (whose room is kept), or viewed.
void Assign(std::string_view from, std::string* to) { to->assign(from); }
void Assign(const std::string& from, std::string_view* to) { *to = from; }
// The two plain overloads must be declared before this template: its inner calls take only
// standard library types, so argument-dependent lookup would not find later ones here. A target
// that holds a value is assigned in place, which lets a string reuse its room.
template <typename From, typename To>
void Assign(const std::optional<From>& from, std::optional<To>* to) {
  if (!from) {
    to->reset();
  } else if (*to) {
    Assign(*from, &**to);
  } else {
    to->emplace();
    Assign(*from, &**to);
  }
}

template <typename From, typename To>
void CopyKeyFields(const From& from, To* to) {
  Assign(from.url, &to->url);
  Assign(from.post_digest, &to->post_digest);
}

// Serves both directions, view to string and string to view. A data field added to
// CacheRecordFields needs a line here too, or CopyRecord, ViewOf and the owning DecodeData lose it
// without an error.
template <typename From, typename To>
void CopyDataFields(const From& f, To* t) {
  t->version = f.version;
  t->last_modified = f.last_modified;
  t->last_accessed = f.last_accessed;
  t->expires = f.expires;
  t->content_length = f.content_length;
  t->from_browser_maker = f.from_browser_maker;
  t->lock_date = f.lock_date;
  Assign(f.local_name, &t->local_name);
  t->name_length = f.name_length;
  t->relative_path = f.relative_path;
  t->security_flag = f.security_flag;
  t->key_size = f.key_size;
  t->secret_key_size = f.secret_key_size;
  Assign(f.cipher, &t->cipher);
  Assign(f.certificate, &t->certificate);
  Assign(f.security_info, &t->security_info);
  t->method = f.method;
  Assign(f.post_headers, &t->post_headers);
  Assign(f.content_type, &t->content_type);
  Assign(f.content_encoding, &t->content_encoding);
  Assign(f.charset, &t->charset);
  t->incomplete = f.incomplete;
  t->real_content_length = f.real_content_length;
  Assign(f.page_services_url, &t->page_services_url);
}

}  // namespace

void CopyRecord(const CacheRecordView& view, CacheRecord* record) {
  CopyKeyFields(view, record);
  CopyDataFields(view, record);
}

CacheRecordView ViewOf(const CacheRecord& record) {
  CacheRecordView view;
  CopyKeyFields(record, &view);
  CopyDataFields(record, &view);
  return view;
}

// Parses into a local view first, so a key that fails leaves `record` as it was and no string is
// copied for it.
RecordError DecodeKey(std::string_view key, CacheRecord* record, Texts texts) {
  CacheRecordView view;
  const RecordError error = DecodeKey(key, &view, texts);
  if (error == RecordError::kNone) CopyKeyFields(view, record);
  return error;
}

RecordError DecodeData(std::string_view data, CacheRecord* record, Texts texts) {
  CacheRecordView view;
  const RecordError error = DecodeData(data, &view, texts);
  if (error == RecordError::kNone) CopyDataFields(view, record);
  return error;
}

RecordError DecodeKey(std::string_view key, CacheRecordView* record, Texts texts) {
  // The smallest key is 4 + 4 + 1 + 4 = 13 bytes, its URL just the zero. The reads at 0 and 4 and
  // the subtraction of 12 below rely on this check.
  if (key.size() < kMinKeySize || static_cast<uint32_t>(LittleEndian32(key.data())) != key.size()) {
    return RecordError::kKeySize;
  }
  const int32_t url_length = LittleEndian32(key.data() + 4);
  // Key size, URL length and POST length take 12 bytes besides the URL.
  if (url_length < 1 || static_cast<uint64_t>(url_length) > key.size() - 12 ||
      key[8 + static_cast<size_t>(url_length) - 1] != '\0') {
    return RecordError::kUrl;
  }
  const size_t post_at = 8 + static_cast<size_t>(url_length);
  const int32_t post_length = LittleEndian32(key.data() + post_at);
  if (post_length != 0 && post_length != static_cast<int32_t>(kPostDigestSize)) {
    return RecordError::kPostLength;
  }
  // The URL check left room for the four bytes at post_at; now the parts must fill the key
  // exactly. A URL of 20 characters has length 21 and makes a key of 8 + 21 + 4 = 33 bytes, or 49
  // with a digest.
  if (post_at + 4 + static_cast<size_t>(post_length) != key.size()) return RecordError::kKeySize;
  const std::string_view url = key.substr(8, static_cast<size_t>(url_length) - 1);
  const size_t url_end = url.find('\0');
  if (texts == Texts::kWhole && url_end != std::string_view::npos) return RecordError::kUrl;
  record->url = url.substr(0, url_end);
  record->post_digest = key.substr(post_at + 4);
  return RecordError::kNone;
}

RecordError DecodeData(std::string_view data, CacheRecordView* record, Texts texts) {
  // The 75 bytes are 29 of fixed fields and 46 for the rest of a version 5 record without strings.
  // Versions 3 and 4 need at least 83, so a shorter one passes here and fails later in the reader.
  if (data.size() < kMinDataSize ||
      static_cast<uint32_t>(LittleEndian32(data.data())) != data.size()) {
    return RecordError::kDataSize;
  }
  CacheRecordView& r = *record;
  // The fields up to the local name have fixed places within the smallest
  // data value.
  const char* p = data.data();
  r.version = LittleEndian32(p + 4);
  if (r.version < kFirstRecordVersion || r.version > kLastRecordVersion) {
    return RecordError::kVersion;
  }
  r.last_modified = LittleEndian32(p + 8);
  r.last_accessed = LittleEndian32(p + 12);
  r.expires = LittleEndian32(p + 16);
  r.content_length = static_cast<uint32_t>(LittleEndian32(p + 20));
  r.from_browser_maker = static_cast<uint8_t>(p[24]);
  r.lock_date = LittleEndian32(p + 25);
  constexpr size_t kLocalNameAt = 29;
  FieldReader in(data, kLocalNameAt, texts);
  // The calls run left to right and stop at the first failure, so their order must be the order of
  // the fields in the data.
  if (!in.String(&r.local_name) || !in.Int32(&r.name_length) || !in.Uint8(&r.relative_path) ||
      !in.Int32(&r.security_flag)) {
    return in.error();
  }
  if (r.version >= kSecurityInfoVersion) {
    if (!in.CountedBytes(&r.security_info)) return in.error();
    // A reused record may hold values of the other layout, so the fields this version lacks are
    // cleared.
    r.key_size = r.secret_key_size = 0;
    r.cipher.reset();
    r.certificate = {};
  } else {
    if (!in.Int32(&r.key_size) || !in.Int32(&r.secret_key_size) || !in.String(&r.cipher) ||
        !in.CountedBytes(&r.certificate)) {
      return in.error();
    }
    r.security_info = {};
  }
  if (!in.Int32(&r.method) || !in.String(&r.post_headers) || !in.String(&r.content_type) ||
      !in.String(&r.content_encoding) || !in.String(&r.charset) || !in.Uint8(&r.incomplete) ||
      !in.Uint32(&r.real_content_length)) {
    return in.error();
  }
  if (r.version >= kSecurityInfoVersion) {
    if (!in.String(&r.page_services_url)) return in.error();
  } else {
    r.page_services_url.reset();
  }
  const std::string_view padding = in.rest();
  if (!AllZero(padding.data(), padding.size())) return RecordError::kPadding;
  return RecordError::kNone;
}

}  // namespace zevro::cacheindex
