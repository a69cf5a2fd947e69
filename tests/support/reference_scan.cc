#include "tests/support/reference_scan.h"

#include <algorithm>

namespace zevro {

ReferenceScanResult ReferenceScan(std::string_view data,
                                  const std::function<bool(const std::string&)>& exists,
                                  uint64_t unreadable_from) {
  ReferenceScanResult r;
  bool http = false;
  std::string local, type, url, previous;
  uint64_t position = 0;
  for (;;) {
    if (position > 200) position -= 200;
    const size_t base = static_cast<size_t>(position);
    size_t n = base < data.size() ? std::min<size_t>(43100, data.size() - base) : 0;
    if (n > 0 && base + n > unreadable_from) {
      n = 0;
      r.read_ok = false;
    }
    position = base + n;
    // Byte at 1-based block position p, and the text starting there. A
    // position beyond the bytes read holds no byte: every test that needs it
    // fails, as each one needs a byte other than zero there.
    auto b = [&](size_t p) { return p <= n ? static_cast<unsigned char>(data[base + p - 1]) : 0; };
    auto text_at = [&](size_t p) {
      std::string t;
      for (size_t q = p; q <= n && b(q) != 0; ++q) {
        if (t.size() < 255) t += static_cast<char>(b(q));
      }
      return t;
    };
    // A full block is examined up to 200 bytes before its end, the last
    // block (the read of fewer than 43100 bytes) to its end.
    const size_t examined = n < 43100 ? n : n - 200;
    for (size_t p = 1; p <= examined; ++p) {
      if (http && type.empty() && (b(p) == 10 || b(p) == 11 || b(p) == 16 || b(p) == 25) &&
          b(p + 1) == 0 && b(p + 2) == 0 && b(p + 3) == 0 && b(p + 4) != 0) {
        type = text_at(p + 4);
      }
      if (!http && b(p) == 'M' && b(p + 1) == '0') {
        local = text_at(p);
        http = true;
      } else if (http && b(p) == 'h' && b(p + 1) == 't' && b(p + 2) == 't') {
        url = text_at(p);
        r.lines.push_back({base + p, local});
        const unsigned char last = static_cast<unsigned char>(url.back());
        if (exists(local) && url != previous && !(last >= 0x99 && last <= 0xE6) && last != 3) {
          r.entries.push_back({local, type, url});
        }
        previous = url;
        local.clear();
        url.clear();
        type.clear();
        http = false;
      }
    }
    if (n < 43100) break;
  }
  return r;
}

}  // namespace zevro
