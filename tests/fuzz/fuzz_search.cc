// Any pattern, any file: the folded search of the cache index, with both
// sifting kernels and both match ends, against the search done one offset
// at a time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/logic/cache_search.h"
#include "frontend/logic/fold.h"
#include "tests/support/string_file.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
  }
}

// The first 0-based offset from `start` at which the folded bytes equal the
// pattern and at least one byte follows (and, for whole texts, that byte is
// zero); -1 when there is none.
int64_t Reference(const std::string& file, size_t start, const std::string& pattern,
                  bool whole_text) {
  const size_t len = pattern.size();
  for (size_t o = start; o + len < file.size(); ++o) {
    bool same = true;
    for (size_t k = 0; k < len && same; ++k) {
      same = zevro::FoldChar(static_cast<unsigned char>(file[o + k])) ==
             static_cast<unsigned char>(pattern[k]);
    }
    if (same && (!whole_text || file[o + len] == 0)) return static_cast<int64_t>(o);
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zevro;
  if (size < 3) return 0;
  const size_t len = 1 + data[0] % 40;
  const size_t start = data[1];
  if (size < 2 + len) return 0;
  std::string raw(reinterpret_cast<const char*>(data) + 2, len);
  const ShortString pattern = FoldText(ShortString(raw));
  // The file repeats the input so that it crosses a block border now and then.
  std::string file(reinterpret_cast<const char*>(data) + 2 + len, size - 2 - len);
  if (!file.empty() && data[0] >= 0x80) {
    while (file.size() < 12000) file += file;
  }
  zevro::StringFile f(file);
  static CacheIndexSearch fast(SearchKernel::kFastest);
  static CacheIndexSearch portable(SearchKernel::kPortable);
  for (MatchEnd end : {MatchEnd::kAnyByte, MatchEnd::kEndOfText}) {
    const int64_t expected = Reference(file, start, pattern.str(), end == MatchEnd::kEndOfText);
    for (CacheIndexSearch* search : {&fast, &portable}) {
      int64_t position = search->FindInCacheIndex(&f, static_cast<int64_t>(start), pattern, end);
      Check(search->found() == (expected >= 0), "found as the one-offset search finds");
      if (search->found()) Check(position == expected + 1, "the first match's 1-based position");
    }
  }
  return 0;
}
