// Any bytes as a cached page: the title extraction.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "scanner/title.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zevro;
  // Inputs longer than kTitleReadSize are cut to that many bytes before extraction.
  ShortString title = ExtractPageTitle(data, size < kTitleReadSize ? size : kTitleReadSize);
  bool ok = title.size() <= ShortString::kMaxLength;
  for (size_t i = 0; i < title.size(); ++i) {
    // Once false, ok stays false, so one forbidden character anywhere in the title reaches the
    // abort below.
    ok = ok && title.at(i) != '<' && title.at(i) != '\r' && title.at(i) != '\n';
  }
  if (!ok) {
    fprintf(stderr, "invariant broken: title holds '<', CR or LF, or is too long\n");
    abort();
  }
  return 0;
}
