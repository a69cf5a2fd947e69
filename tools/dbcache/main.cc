// zevdbcache: writes a used cache through the real database library.
//   zevdbcache DIR [--records N] [--seed S] [--deleted N] [--refetched N]
//              [--revisited N] [--post N] [--big N] [--version 3|4|5]
//              [--bucket-size B] [--big-endian] [--no-files] [--linked-site]
//              [--varied-text]
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "tools/cachegen/decimal_count.h"
#include "tools/dbcache/used_cache.h"

namespace {

constexpr int kExitWriteError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoLibrary = 3;

// The defaults quoted here are not set in main, which changes only the options that were given;
// the rest keep the values of a fresh UsedCacheOptions. The two have to be kept in step by hand.
constexpr const char kUsage[] =
    "usage: zevdbcache DIR [--records N] [--seed S] [--deleted N] [--refetched N]\n"
    "                  [--revisited N] [--post N] [--big N] [--version 3|4|5]\n"
    "                  [--bucket-size B] [--big-endian] [--no-files] [--linked-site]\n"
    "                  [--varied-text]\n"
    "Writes DIR/fat.db through libdb1.so.2 (the 4.4BSD DB 1.85 hash format) and\n"
    "the cached files M0xxxxxx.EXT beside it. The same arguments give the same\n"
    "bytes. N records (default 1000) are fetched over one year; of them --deleted\n"
    "are removed again (default N/10), --refetched of those stored again later\n"
    "(N/20), --revisited stored again over their old version (N/10), --post\n"
    "have a form's MD5 in the key (N/20), --big are pairs bigger than a page\n"
    "(N/200, at least 2). --linked-site adds a small site on www.gids.example whose\n"
    "pages link to one another (frames, BASE, an image map, images, a style sheet)\n"
    "and pages for search. --varied-text fills the pages with text of a vocabulary\n"
    "of 30 000 words drawn by Zipf's law instead of one sentence said again.\n"
    "Exit status 3 when the library is not installed.\n";

// Prints to stderr, which leaves stdout to the summary line, and returns the status so that main
// can end with it directly.
int Usage() {
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // The directory has to come first. The count is tested before argv[1] is looked at, and a
  // leading "--" means that the directory was left out.
  if (argc < 2 || std::string_view(argv[1]).starts_with("--")) return Usage();
  const std::string directory = argv[1];
  zevro::dbcache::UsedCacheOptions options;
  // Flags without a value are handled first and go straight to the next argument. A flag given
  // twice keeps its last value.
  for (int i = 2; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--big-endian") {
      options.hash.byte_order = zevro::dbcache::kBigEndian;
      continue;
    }
    if (flag == "--no-files") {
      options.cached_files = false;
      continue;
    }
    if (flag == "--linked-site") {
      options.linked_site = true;
      continue;
    }
    if (flag == "--varied-text") {
      options.varied_text = true;
      continue;
    }
    uint64_t value = 0;
    // Whatever gets this far needs a number after it, and the number is parsed before the flag's
    // name is known. With "--records 500 --no-files", i stands on 2, the 500 is taken from 3, and
    // the loop goes on at 4.
    if (i + 1 >= argc || !zevro::cachegen::ParseDecimalCount(argv[i + 1], &value)) return Usage();
    ++i;
    if (flag == "--records") {
      options.records = value;
    } else if (flag == "--seed") {
      options.seed = value;
    } else if (flag == "--deleted") {
      options.deleted = value;
    } else if (flag == "--refetched") {
      options.refetched = value;
    } else if (flag == "--revisited") {
      options.revisited = value;
    } else if (flag == "--post") {
      options.post = value;
    } else if (flag == "--big") {
      options.big = value;
    } else if (flag == "--version" && value <= 5) {
      options.version = static_cast<int32_t>(value);
    } else if (flag == "--bucket-size" && value <= 65536) {
      // The bound in the condition keeps the cast from changing the value. A larger one fails the
      // condition and ends in the usage text, like an unknown flag.
      options.hash.bucket_size = static_cast<unsigned>(value);
    } else {
      return Usage();
    }
  }
  std::string error;
  // Asked before anything is written, so that a missing library gives its own exit status and not
  // that of a failed write.
  if (!zevro::dbcache::LibraryAvailable(&error)) {
    std::fprintf(stderr, "zevdbcache: %s\n", error.c_str());
    return kExitNoLibrary;
  }
  const auto summary = zevro::dbcache::WriteUsedCache(directory, options, &error);
  if (!summary) {
    std::fprintf(stderr, "zevdbcache: %s\n", error.c_str());
    return kExitWriteError;
  }
  // The casts match %llu, since uint64_t and size_t may be other types of the same width.
  std::printf(
      "%s/fat.db: %llu bytes, %llu live records (%llu POST, %llu bigger than a page), "
      "%llu deleted, %llu stored again, %llu cached files\n",
      directory.c_str(), static_cast<unsigned long long>(summary->bytes),
      static_cast<unsigned long long>(summary->live.size()),
      static_cast<unsigned long long>(summary->post), static_cast<unsigned long long>(summary->big),
      static_cast<unsigned long long>(summary->deleted),
      static_cast<unsigned long long>(summary->stored_again),
      static_cast<unsigned long long>(summary->files));
  return 0;
}
