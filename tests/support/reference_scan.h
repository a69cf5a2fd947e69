// The cache-index scan written the plain way, one position at a time, as
// the behaviour describes it: the reference that the fast scan is checked
// against in tests and fuzzing.
#ifndef ZEVRO_TESTS_SUPPORT_REFERENCE_SCAN_H_
#define ZEVRO_TESTS_SUPPORT_REFERENCE_SCAN_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zevro {

struct ReferenceLine {
  uint64_t position;
  std::string local_name;
  bool operator==(const ReferenceLine&) const = default;
};
struct ReferenceEntry {
  std::string local_name, content_type, url;
  bool operator==(const ReferenceEntry&) const = default;
};
struct ReferenceScanResult {
  std::vector<ReferenceLine> lines;
  std::vector<ReferenceEntry> entries;
};

// Scans `data` from offset 0 in the local-name state; `exists` tells whether
// a local name's cached file is present.
ReferenceScanResult ReferenceScan(std::string_view data,
                                  const std::function<bool(const std::string&)>& exists);

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_REFERENCE_SCAN_H_
