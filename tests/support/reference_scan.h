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
  bool read_ok = true;  // false: a block read failed, which ended the scan
};

// Scans `data` from offset 0 in the local-name state; `exists` tells whether
// a local name's cached file is present. The bytes from `unreadable_from` on
// cannot be read: a block read that would return any of them fails, and
// counts as a read of nothing.
ReferenceScanResult ReferenceScan(std::string_view data,
                                  const std::function<bool(const std::string&)>& exists,
                                  uint64_t unreadable_from = UINT64_MAX);

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_REFERENCE_SCAN_H_
