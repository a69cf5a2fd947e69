#include "cacheindex/cache_record.h"

namespace zevro::cacheindex {
namespace {

// Reads the fields of a key or a data value in order, failing once a field
// runs past the end. Texts and byte strings come out as views of the bytes.
class FieldReader {
 public:
  FieldReader(std::string_view bytes, Texts texts) : bytes_(bytes), texts_(texts) {}

  bool ok() const { return error_ == RecordError::kNone; }
  RecordError error() const { return error_; }
  size_t remaining() const { return bytes_.size() - at_; }
  std::string_view rest() const { return bytes_.substr(at_); }

  int32_t Int32() { return static_cast<int32_t>(Uint32()); }
  uint32_t Uint32() {
    if (!Need(4)) return 0;
    const uint32_t value = static_cast<uint32_t>(LittleEndian32(bytes_.data() + at_));
    at_ += 4;
    return value;
  }
  uint8_t Uint8() {
    if (!Need(1)) return 0;
    return static_cast<uint8_t>(bytes_[at_++]);
  }
  // `count` bytes as they are, into `out`.
  void Bytes(uint32_t count, std::string_view* out) {
    *out = {};
    if (!Need(count)) return;
    *out = bytes_.substr(at_, count);
    at_ += count;
  }
  // An int32 length and that many bytes.
  void CountedBytes(std::string_view* out) {
    const int32_t count = Int32();
    if (count < 0) {
      Fail(RecordError::kFieldCut);
      *out = {};
      return;
    }
    Bytes(static_cast<uint32_t>(count), out);
  }
  // A string into `out`: reset when absent (length 0).
  void String(std::optional<std::string_view>* out) {
    const int32_t length = Int32();
    if (!ok() || length == 0) {
      out->reset();
      return;
    }
    if (length < 0) {
      Fail(RecordError::kStringEnd);
      return;
    }
    if (!Need(static_cast<uint32_t>(length))) return;
    std::string_view text = bytes_.substr(at_, static_cast<uint32_t>(length));
    at_ += static_cast<uint32_t>(length);
    const size_t end = text.find('\0');
    if (text.back() != '\0' || (texts_ == Texts::kWhole && end + 1 != text.size())) {
      Fail(RecordError::kStringEnd);
      return;
    }
    *out = text.substr(0, end);
  }

  void Fail(RecordError error) {
    if (ok()) error_ = error;
  }

 private:
  bool Need(uint64_t count) {
    if (!ok()) return false;
    if (count > remaining()) {
      Fail(RecordError::kFieldCut);
      return false;
    }
    return true;
  }

  std::string_view bytes_;
  Texts texts_;
  size_t at_ = 0;
  RecordError error_ = RecordError::kNone;
};

void Assign(std::optional<std::string_view> view, std::optional<std::string>* out) {
  if (!view) {
    out->reset();
  } else if (*out) {
    (*out)->assign(*view);
  } else {
    out->emplace(*view);
  }
}

std::optional<std::string_view> View(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

void CopyKeyFields(const CacheRecordView& v, CacheRecord* record) {
  record->url.assign(v.url);
  record->post_digest.assign(v.post_digest);
}

void CopyDataFields(const CacheRecordView& v, CacheRecord* record) {
  CacheRecord& r = *record;
  r.version = v.version;
  r.last_modified = v.last_modified;
  r.last_accessed = v.last_accessed;
  r.expires = v.expires;
  r.content_length = v.content_length;
  r.from_browser_maker = v.from_browser_maker;
  r.lock_date = v.lock_date;
  Assign(v.local_name, &r.local_name);
  r.name_length = v.name_length;
  r.relative_path = v.relative_path;
  r.security_flag = v.security_flag;
  r.key_size = v.key_size;
  r.secret_key_size = v.secret_key_size;
  Assign(v.cipher, &r.cipher);
  r.certificate.assign(v.certificate);
  r.security_info.assign(v.security_info);
  r.method = v.method;
  Assign(v.post_headers, &r.post_headers);
  Assign(v.content_type, &r.content_type);
  Assign(v.content_encoding, &r.content_encoding);
  Assign(v.charset, &r.charset);
  r.incomplete = v.incomplete;
  r.real_content_length = v.real_content_length;
  Assign(v.page_services_url, &r.page_services_url);
}

}  // namespace

int32_t LittleEndian32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                              uint32_t{b[3]} << 24);
}

void CopyRecord(const CacheRecordView& view, CacheRecord* record) {
  CopyKeyFields(view, record);
  CopyDataFields(view, record);
}

CacheRecordView ViewOf(const CacheRecord& r) {
  CacheRecordView v;
  v.url = r.url;
  v.post_digest = r.post_digest;
  v.version = r.version;
  v.last_modified = r.last_modified;
  v.last_accessed = r.last_accessed;
  v.expires = r.expires;
  v.content_length = r.content_length;
  v.from_browser_maker = r.from_browser_maker;
  v.lock_date = r.lock_date;
  v.local_name = View(r.local_name);
  v.name_length = r.name_length;
  v.relative_path = r.relative_path;
  v.security_flag = r.security_flag;
  v.key_size = r.key_size;
  v.secret_key_size = r.secret_key_size;
  v.cipher = View(r.cipher);
  v.certificate = r.certificate;
  v.security_info = r.security_info;
  v.method = r.method;
  v.post_headers = View(r.post_headers);
  v.content_type = View(r.content_type);
  v.content_encoding = View(r.content_encoding);
  v.charset = View(r.charset);
  v.incomplete = r.incomplete;
  v.real_content_length = r.real_content_length;
  v.page_services_url = View(r.page_services_url);
  return v;
}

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
  if (post_at + 4 + static_cast<size_t>(post_length) != key.size()) return RecordError::kKeySize;
  const std::string_view url = key.substr(8, static_cast<size_t>(url_length) - 1);
  const size_t url_end = url.find('\0');
  if (texts == Texts::kWhole && url_end != std::string_view::npos) return RecordError::kUrl;
  record->url = url.substr(0, url_end);
  record->post_digest = key.substr(post_at + 4);
  return RecordError::kNone;
}

RecordError DecodeData(std::string_view data, CacheRecordView* record, Texts texts) {
  if (data.size() < kMinDataSize ||
      static_cast<uint32_t>(LittleEndian32(data.data())) != data.size()) {
    return RecordError::kDataSize;
  }
  FieldReader in(data.substr(4), texts);
  CacheRecordView& r = *record;
  r.version = in.Int32();
  if (r.version < kFirstRecordVersion || r.version > kLastRecordVersion) {
    return RecordError::kVersion;
  }
  r.last_modified = in.Int32();
  r.last_accessed = in.Int32();
  r.expires = in.Int32();
  r.content_length = in.Uint32();
  r.from_browser_maker = in.Uint8();
  r.lock_date = in.Int32();
  in.String(&r.local_name);
  r.name_length = in.Int32();
  r.relative_path = in.Uint8();
  r.security_flag = in.Int32();
  if (r.version >= kSecurityInfoVersion) {
    in.CountedBytes(&r.security_info);
    r.key_size = r.secret_key_size = 0;
    r.cipher.reset();
    r.certificate = {};
  } else {
    r.key_size = in.Int32();
    r.secret_key_size = in.Int32();
    in.String(&r.cipher);
    in.CountedBytes(&r.certificate);
    r.security_info = {};
  }
  r.method = in.Int32();
  in.String(&r.post_headers);
  in.String(&r.content_type);
  in.String(&r.content_encoding);
  in.String(&r.charset);
  r.incomplete = in.Uint8();
  r.real_content_length = in.Uint32();
  if (r.version >= kSecurityInfoVersion) {
    in.String(&r.page_services_url);
  } else {
    r.page_services_url.reset();
  }
  if (!in.ok()) return in.error();
  if (in.rest().find_first_not_of('\0') != std::string_view::npos) return RecordError::kPadding;
  return RecordError::kNone;
}

}  // namespace zevro::cacheindex
