#include "cacheindex/cache_record.h"

namespace zevro::cacheindex {
namespace {

// Reads the fields of a key or a data value in order, failing once a field
// runs past the end.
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
  // `count` bytes as they are, into `out` (its room is reused).
  void Bytes(uint32_t count, std::string* out) {
    out->clear();
    if (!Need(count)) return;
    out->assign(bytes_.substr(at_, count));
    at_ += count;
  }
  // An int32 length and that many bytes.
  void CountedBytes(std::string* out) {
    const int32_t count = Int32();
    if (count < 0) {
      Fail(RecordError::kFieldCut);
      out->clear();
      return;
    }
    Bytes(static_cast<uint32_t>(count), out);
  }
  // A string into `out`: reset when absent (length 0).
  void String(std::optional<std::string>* out) {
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
    if (*out) {
      (*out)->assign(text.substr(0, end));
    } else {
      out->emplace(text.substr(0, end));
    }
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

}  // namespace

int32_t LittleEndian32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                              uint32_t{b[3]} << 24);
}

RecordError DecodeKey(std::string_view key, CacheRecord* record, Texts texts) {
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
  record->url.assign(url.substr(0, url_end));
  record->post_digest.assign(key.substr(post_at + 4));
  return RecordError::kNone;
}

RecordError DecodeData(std::string_view data, CacheRecord* record, Texts texts) {
  if (data.size() < kMinDataSize ||
      static_cast<uint32_t>(LittleEndian32(data.data())) != data.size()) {
    return RecordError::kDataSize;
  }
  FieldReader in(data.substr(4), texts);
  CacheRecord& r = *record;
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
    r.certificate.clear();
  } else {
    r.key_size = in.Int32();
    r.secret_key_size = in.Int32();
    in.String(&r.cipher);
    in.CountedBytes(&r.certificate);
    r.security_info.clear();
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
