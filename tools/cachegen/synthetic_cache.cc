/*
 * Writes a directory of generated cached files and then an index of a requested size whose records
 * point at them. One generator, seeded from the options, makes the choices for files and records
 * in turn, so adding, removing or reordering a draw changes everything generated after it. The
 * index writer has its own generator for filler bytes. The files come first because each record
 * picks its name and kind from the lists they fill.
 */
#include "tools/cachegen/synthetic_cache.h"

#include <string_view>
#include <vector>

#include "tools/cachegen/cache_builder.h"
#include "tools/cachegen/cached_files.h"

namespace zevro::cachegen {
namespace {

// Filler after the last record. Its size is part of every generated cache's
// bytes, so it stays as it is.
constexpr uint64_t kTrailingRoom = 256;
// Filler around each record: a few bytes inside it, the rest between
// records, so that records start kSyntheticRecordSpacing bytes apart on
// average (a record itself takes about 120 bytes).
constexpr uint64_t kGapMin = 2;
constexpr uint64_t kGapMax = 14;
constexpr uint64_t kFillerMin = 300;
constexpr uint64_t kFillerMax = 664;
// Shares in percent.
constexpr uint64_t kNoTypePercent = 3;
constexpr uint64_t kRepeatedUrlPercent = 2;

struct Kind {
  std::string_view extension;
  std::string_view content_type;
  std::string_view url_suffix;
};
constexpr Kind kPage = {"HTM", "text/html", ".html"};
constexpr Kind kGif = {"GIF", "image/gif", ".gif"};
constexpr Kind kJpeg = {"JPG", "image/jpeg", ".jpg"};
constexpr std::string_view kHosts[] = {"http://www.example.org/", "http://www.example.com/",
                                       "http://www.example.net/", "http://ftp.example.org/"};
constexpr std::string_view kPathChars = "abcdefghijklmnopqrstuvwxyz0123456789-_/";

// Rolls of 0 to 99 give 55% pages, 30% GIFs and 15% JPEGs. The reference is to one of the
// constants above, so callers can tell kinds apart by address.
const Kind& KindOf(uint64_t roll) {
  if (roll < 55) return kPage;
  if (roll < 85) return kGif;
  return kJpeg;
}

std::string RandomUrl(Random& random, const Kind& kind) {
  std::string url(kHosts[random.Below(std::size(kHosts))]);
  const uint64_t length = random.Between(8, 80);
  for (uint64_t i = 0; i < length; ++i) url += kPathChars[random.Below(kPathChars.size())];
  url += kind.url_suffix;
  return url;
}

}  // namespace

std::optional<SyntheticSummary> WriteSyntheticCache(const std::string& directory,
                                                    const SyntheticOptions& options) {
  if (options.files == 0 || !EnsureDirectory(directory)) return std::nullopt;
  Random random(options.seed);

  // The cached files; the records below pick their names at random.
  std::vector<std::string> names;
  // Runs parallel to names: the same position describes the same file.
  std::vector<const Kind*> kinds;
  names.reserve(options.files);
  kinds.reserve(options.files);
  for (uint64_t i = 0; i < options.files; ++i) {
    const Kind& kind = KindOf(random.Below(100));
    names.push_back(MakeLocalName(i, kind.extension));
    kinds.push_back(&kind);
    std::string contents;
    if (&kind == &kPage) {
      contents = HtmlPage("Pagina " + std::to_string(i), "<P>Een bewaarde pagina.</P>",
                          random.Between(300, 2000));
    } else if (&kind == &kGif) {
      contents = TinyGif();
    } else {
      contents = FakeJpeg(random.Between(200, 1500));
    }
    if (!WriteCachedFile(directory, names.back(), contents)) return std::nullopt;
  }

  auto index = CacheIndexWriter::CreateFile(directory + "/fat.db", options.seed);
  if (index == nullptr) return std::nullopt;
  SyntheticSummary summary;
  std::string previous_url;
  for (;;) {
    const uint64_t pick = random.Below(names.size());
    const Kind& kind = *kinds[pick];
    Record record;
    record.local_name = names[pick];
    if (random.Below(100) >= kNoTypePercent) record.content_type = kind.content_type;
    // The first record has no URL to repeat and skips that draw. A repeated URL keeps its old
    // suffix, even when the picked file is of another kind.
    record.url = !previous_url.empty() && random.Below(100) < kRepeatedUrlPercent
                     ? previous_url
                     : RandomUrl(random, kind);
    const uint64_t gap = random.Between(kGapMin, kGapMax);
    const uint64_t filler = random.Between(kFillerMin, kFillerMax);
    // Checked before anything is written. With 1000 bytes wanted, filler of 400 and a record of
    // 130 fit (786 with the trailing room) and move the offset to 530; another 300 + 130 would
    // need 1216, so the loop ends.
    if (index->offset() + filler + RecordSize(record, gap) + kTrailingRoom > options.bytes) break;
    index->AddFiller(filler);
    index->AddRecord(record, gap);
    previous_url = record.url;
    ++summary.records;
  }
  // The target is never behind: the offset is either still 0 or at least kTrailingRoom below it.
  // In the example above this adds 470 bytes.
  index->PadTo(options.bytes);
  summary.bytes = index->offset();
  if (!index->Finish()) return std::nullopt;
  return summary;
}

}  // namespace zevro::cachegen
