#include "exporter/warc/warc_record.h"

#include "exporter/warc/http_head.h"

namespace zevro::exporter {
namespace {

constexpr size_t kUuidBytes = 16;
constexpr uint8_t kNameBasedSha1Version = 0x50;
constexpr uint8_t kRfc4122Variant = 0x80;

}  // namespace

std::string WarcHeader(const std::vector<WarcField>& fields) {
  std::string header(kWarcVersion);
  header += "\r\n";
  for (const WarcField& field : fields) {
    header += field.name;
    header += ": ";
    header += HeaderValue(field.value);
    header += "\r\n";
  }
  header += "\r\n";
  return header;
}

std::string RecordId(const Sha1Bytes& space, std::string_view name) {
  Sha1 sha1;
  sha1.Update(std::string_view(reinterpret_cast<const char*>(space.data()), kUuidBytes));
  sha1.Update(name);
  Sha1Bytes hash = sha1.Finish();
  hash[6] = static_cast<uint8_t>((hash[6] & 0x0F) | kNameBasedSha1Version);
  hash[8] = static_cast<uint8_t>((hash[8] & 0x3F) | kRfc4122Variant);
  constexpr char kHex[] = "0123456789abcdef";
  std::string id = "<urn:uuid:";
  for (size_t i = 0; i < kUuidBytes; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += kHex[hash[i] >> 4];
    id += kHex[hash[i] & 0xF];
  }
  id += '>';
  return id;
}

}  // namespace zevro::exporter
