// The records of a WARC 1.1 file (ISO 28500) as zevexport writes them:
//   WARC/1.1 CR LF
//   Name: value CR LF        the header fields, in the order given
//   CR LF
//   the block (Content-Length bytes)
//   CR LF CR LF
// Field values lose their control characters, so that none can end its
// line. Record ids are name-based UUIDs (version 5, of SHA-1), so that the
// same input gives the same ids.
#ifndef ZEVRO_EXPORTER_WARC_WARC_RECORD_H_
#define ZEVRO_EXPORTER_WARC_WARC_RECORD_H_

#include <string>
#include <string_view>
#include <vector>

#include "exporter/warc/sha1_digest.h"

namespace zevro::exporter {

inline constexpr std::string_view kWarcVersion = "WARC/1.1";
inline constexpr std::string_view kWarcRecordEnd = "\r\n\r\n";

struct WarcField {
  std::string name;
  std::string value;
};

// The version line, the fields and the empty line.
std::string WarcHeader(const std::vector<WarcField>& fields);

// "<urn:uuid:...>": the UUID of version 5 of `name` in the name space whose
// 16 bytes are the first of `space`.
std::string RecordId(const Sha1Bytes& space, std::string_view name);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_WARC_WARC_RECORD_H_
