/*
 * Reads a cache in two passes and reports to the sink on the calling thread. In the first, the
 * listing calls RowCollector for each record, which builds a row, adds it to the current batch and
 * notes the files that hold text. In the second, those files are read for their titles and words.
 * A row's number, its place in the order of arrival, ties the passes together: titles and words
 * refer to rows by it, as the rows themselves have been given away by then.
 */
#include "viewer/logic/cache_rows.h"

#include <chrono>
#include <utility>

#include "exporter/common/cache_listing.h"
#include "exporter/common/damage_text.h"
#include "exporter/common/url_resolver.h"
#include "exporter/mirror/mirror_layout.h"
#include "exporter/search/page_text.h"
#include "viewer/logic/page_words.h"

namespace zevro::viewer {
namespace {

using Clock = std::chrono::steady_clock;

// Hands on what gathers once it is large or old enough.
class Batcher {
 public:
  // A true answer also restarts the clock, so the caller has to hand on its batch then. Ten rows
  // wait at 15 ms and go at 40 ms; 4096 go at once. With nothing gathered the clock is left alone.
  bool Due(size_t count) {
    if (count == 0) return false;
    const Clock::time_point now = Clock::now();
    if (count < kRowsPerBatch && now - last_ < std::chrono::milliseconds(kBatchMilliseconds)) {
      return false;
    }
    last_ = now;
    return true;
  }

 private:
  Clock::time_point last_ = Clock::now();
};

template <typename Text>
std::string Or(const std::optional<Text>& text) {
  return text ? std::string(*text) : std::string();
}

// A cached file still to be read for its text: its row, and the fields
// of the record that say how.
struct TextFile {
  // The fields are copies, because the row is moved into a batch that the sink takes over.
  size_t row;
  std::string path;
  std::string content_type;
  bool typed;
  std::string local_name;
  std::string charset;
  std::string content_encoding;
};

class RowCollector final : public exporter::ListingVisitor {
 public:
  RowCollector(RowSink& sink, std::vector<TextFile>& texts) : sink_(sink), texts_(texts) {}

  // Both forms of a record end in Add, so numbering and batching do not depend on which one the
  // listing calls.
  void OnRecord(const exporter::ListedRecord& listed) override {
    Add(exporter::ListedRecordView{cacheindex::ViewOf(listed.record), listed.where, listed.file});
  }
  bool OnRecordView(const exporter::ListedRecordView& listed) override {
    Add(listed);
    return true;
  }
  void OnDamage(const cacheindex::Damage& damage) override {
    sink_.OnDamage(exporter::DamageText(damage));
  }
  void OnProgress(uint64_t read, uint64_t total) override { sink_.OnProgress(read, total); }
  bool Stopped() override { return sink_.Cancelled(); }

  // The exchange puts a new empty batch in place of the one given away, so rows_ is never null and
  // Add can go on at once.
  void Flush() {
    if (!rows_->empty()) sink_.OnRows(std::exchange(rows_, std::make_unique<RowBatch>()));
  }

  uint64_t live = 0;
  uint64_t stale = 0;
  size_t count() const { return count_; }

 private:
  void Add(const exporter::ListedRecordView& listed) {
    const cacheindex::CacheRecordView& r = listed.record;
    RecordRow row;
    row.url = r.url;
    row.content_type = Or(r.content_type);
    // Or() gives an empty string for a missing type as well as for an empty one; this flag keeps
    // the two apart for TextRecord.
    row.typed = r.content_type.has_value();
    row.charset = Or(r.charset);
    row.content_encoding = Or(r.content_encoding);
    row.local_name = Or(r.local_name);
    row.file_present = listed.file.exists;
    // An entry that exists without a known size gets a path but keeps file_size at -1, so
    // HasFile() is false and its text is not read.
    if (listed.file.exists) row.file_path = listed.file.path;
    if (listed.file.size) row.file_size = static_cast<int64_t>(*listed.file.size);
    row.size = r.content_length;
    row.last_visited = r.last_accessed;
    row.last_changed = r.last_modified;
    row.expires = r.expires;
    row.offset = listed.where.offset;
    row.stale = listed.where.status == cacheindex::RecordStatus::kStale;
    row.page = exporter::IsPage(r.content_type, row.local_name);
    row.post = r.has_post();
    row.key = exporter::UrlKey(r.url).value_or("");
    (row.stale ? stale : live) += 1;
    // This must come before the row is moved away and before count_ goes up: the first row is
    // number 0.
    if (HoldsText(row)) {
      texts_.push_back({count_, row.file_path, row.content_type, row.typed, row.local_name,
                        row.charset, row.content_encoding});
    }
    ++count_;
    rows_->push_back(std::move(row));
    if (batcher_.Due(rows_->size())) Flush();
  }

  RowSink& sink_;
  std::vector<TextFile>& texts_;
  size_t count_ = 0;
  std::unique_ptr<RowBatch> rows_ = std::make_unique<RowBatch>();
  Batcher batcher_;
};

}  // namespace

ReadResult ReadRows(Env& env, const std::string& cache_directory, RowSink& sink) {
  ReadResult result;
  std::vector<TextFile> texts;
  RowCollector collector(sink, texts);
  cacheindex::ReadOptions options;
  options.stale = true;
  const exporter::ListingResult listing =
      exporter::ListCache(env, cache_directory, options, collector);
  // Rows of the last, unfilled batch are still in the collector. They are handed on before any of
  // the returns below, so a cancelled reading shows what it had read too.
  collector.Flush();
  result.index_path = listing.index_path;
  result.live = collector.live;
  result.stale = collector.stale;
  if (listing.status == exporter::ListingStatus::kNoIndex) {
    result.status = ReadStatus::kNoIndex;
    return result;
  }
  if (!listing.summary.readable) {
    result.status = ReadStatus::kNotAHashFile;
    return result;
  }
  if (listing.summary.stopped || sink.Cancelled()) {
    result.status = ReadStatus::kCancelled;
    return result;
  }
  // Damage does not end the work: the status is noted and the texts of the rows that were read
  // still follow.
  if (listing.status == exporter::ListingStatus::kDamaged) result.status = ReadStatus::kDamaged;

  // From here on a Cancel only cuts the texts short, so this stays true even with kCancelled.
  result.all_rows = true;
  sink.OnReadingTexts();

  // The texts, each file read once: the titles of the pages, and the words.
  PageWordsBuilder words;
  std::vector<TitleOf> titles;
  Batcher batcher;
  for (size_t k = 0; k < texts.size(); ++k) {
    if (sink.Cancelled()) {
      result.status = ReadStatus::kCancelled;
      break;
    }
    const TextFile& file = texts[k];
    bool unreadable = false;
    // A page too large to read for its words still has the title its head
    // gives.
    std::string head_title;
    std::optional<exporter::PageText> text = exporter::CachedFileText(
        env, file.path,
        TextRecord(file.typed ? std::optional<std::string_view>(file.content_type) : std::nullopt,
                   file.local_name, file.charset, file.content_encoding),
        &unreadable, &head_title);
    if (text) {
      if (!text->title.empty()) titles.push_back({file.row, std::move(text->title)});
      words.Add(file.row, text->text);
    } else if (!head_title.empty()) {
      titles.push_back({file.row, std::move(head_title)});
    }
    // The 1 added keeps the count from being zero, so progress is reported in time even through a
    // long stretch of files without titles.
    if (batcher.Due(titles.size() + 1)) {
      if (!titles.empty()) sink.OnTitles(std::exchange(titles, {}));
      sink.OnProgress(k + 1, texts.size());
    }
  }
  // Titles found before a Cancel are still handed on; the words are not, as they would cover only
  // some of the files.
  if (!titles.empty()) sink.OnTitles(std::move(titles));
  if (result.status != ReadStatus::kCancelled) {
    // The number of all rows is passed, not of the texts, so that the row sets of the filter have
    // one flag per row of the table.
    std::unique_ptr<PageWords> found = words.Finish(collector.count());
    result.words = found != nullptr;
    sink.OnWords(std::move(found));
  }
  return result;
}

}  // namespace zevro::viewer
