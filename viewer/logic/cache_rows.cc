#include "viewer/logic/cache_rows.h"

#include <chrono>
#include <utility>

#include "exporter/common/cache_listing.h"
#include "exporter/common/damage_text.h"
#include "exporter/common/url_resolver.h"
#include "exporter/mirror/mirror_layout.h"
#include "exporter/mirror/page_rewriter.h"

namespace zevro::viewer {
namespace {

using Clock = std::chrono::steady_clock;

// Hands on what gathers once it is large or old enough.
class Batcher {
 public:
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

// A page whose title is still to be read.
struct PageFile {
  size_t row;
  std::string path;
  std::string url;
};

class RowCollector final : public exporter::ListingVisitor {
 public:
  RowCollector(RowSink& sink, std::vector<PageFile>& pages) : sink_(sink), pages_(pages) {}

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

  void Flush() {
    if (!rows_->empty()) sink_.OnRows(std::exchange(rows_, std::make_unique<RowBatch>()));
  }

  uint64_t live = 0;
  uint64_t stale = 0;

 private:
  void Add(const exporter::ListedRecordView& listed) {
    const cacheindex::CacheRecordView& r = listed.record;
    RecordRow row;
    row.url = r.url;
    row.content_type = Or(r.content_type);
    row.charset = Or(r.charset);
    row.local_name = Or(r.local_name);
    row.file_present = listed.file.exists;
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
    if (row.page && row.HasFile()) pages_.push_back({count_, row.file_path, row.url});
    ++count_;
    rows_->push_back(std::move(row));
    if (batcher_.Due(rows_->size())) Flush();
  }

  RowSink& sink_;
  std::vector<PageFile>& pages_;
  size_t count_ = 0;
  std::unique_ptr<RowBatch> rows_ = std::make_unique<RowBatch>();
  Batcher batcher_;
};

// A page's links are not needed for its title.
class NoLinks final : public exporter::PageLinks {
 public:
  const exporter::CopyPlace* CopyOf(const std::string&) const override { return nullptr; }
  exporter::Folder FolderOfDirectory(const std::string&) const override { return {}; }
};

// The first kTitleBytes of a file, or nullopt.
std::optional<std::string> Head(Env& env, const std::string& path) {
  std::unique_ptr<ReadableFile> file = env.Open(path, OpenMode::kReadOnly, Links::kNoFollow);
  if (file == nullptr) return std::nullopt;
  std::string bytes(kTitleBytes, '\0');
  const int64_t n = file->ReadAt(0, bytes.data(), bytes.size());
  if (n < 0) return std::nullopt;
  bytes.resize(static_cast<size_t>(n));
  return bytes;
}

}  // namespace

ReadResult ReadRows(Env& env, const std::string& cache_directory, RowSink& sink) {
  ReadResult result;
  std::vector<PageFile> pages;
  RowCollector collector(sink, pages);
  cacheindex::ReadOptions options;
  options.stale = true;
  const exporter::ListingResult listing =
      exporter::ListCache(env, cache_directory, options, collector);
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
  if (listing.status == exporter::ListingStatus::kDamaged) result.status = ReadStatus::kDamaged;

  const NoLinks no_links;
  std::vector<TitleOf> titles;
  Batcher batcher;
  for (size_t k = 0; k < pages.size(); ++k) {
    if (sink.Cancelled()) {
      result.status = ReadStatus::kCancelled;
      break;
    }
    if (std::optional<std::string> head = Head(env, pages[k].path)) {
      exporter::RewrittenPage page = exporter::RewritePage(*head, pages[k].url, {}, no_links);
      if (!page.text.title.empty()) titles.push_back({pages[k].row, std::move(page.text.title)});
    }
    if (batcher.Due(titles.size())) {
      sink.OnTitles(std::exchange(titles, {}));
      sink.OnProgress(k + 1, pages.size());
    }
  }
  if (!titles.empty()) sink.OnTitles(std::move(titles));
  return result;
}

}  // namespace zevro::viewer
