/*
 * Reads a cache listing through a visitor that passes the records on, prints damages and keeps the
 * progress line and the job hook informed. StreamLiveRecords sets up the visitor, runs ListCache
 * with it and completes the result from what the listing returns; ReadLiveRecords is the same run
 * with a callback that collects copies. A false from either callback is remembered in the visitor,
 * which answers the listing's question whether to stop.
 */
#include "exporter/common/live_records.h"

#include <cstdio>
#include <set>

#include "exporter/common/damage_text.h"
#include "exporter/common/progress.h"

namespace zevro::exporter {
namespace {

// Holds references to the arguments and locals of StreamLiveRecords, so it must not outlive that
// call. It fills in the path and the counts of `out_` as the listing goes on.
class Streamer final : public ListingVisitor {
 public:
  Streamer(const ExportContext& context, const LiveReading& reading, Progress& progress,
           const std::function<bool(const ListedRecord&, Progress&)>& take,
           const std::function<bool(const std::string&)>& on_start, LiveRecords& out)
      : context_(context),
        reading_(reading),
        progress_(progress),
        take_(take),
        on_start_(on_start),
        out_(out) {}

  void OnStart(const std::string& index_path, uint64_t index_bytes) override {
    out_.index_path = index_path;
    if (reading_.progress_always) {
      progress_.StartAlways();
    } else {
      progress_.Start(index_bytes);
    }
    if (on_start_ && !on_start_(index_path)) stopped_ = true;
  }
  void OnRecord(const ListedRecord& listed) override {
    // After a stop, a record that still arrives is neither counted nor handed on.
    if (stopped_) return;
    // Counted before `take` runs, so the record at which `take` gives up is included.
    ++out_.listed;
    if (!take_(listed, progress_)) stopped_ = true;
    // A record written: the job hears of it, as of the pages read so far.
    if (reading_.writing) context_.Report(JobStage::kWriting, read_, total_);
  }
  void OnDamage(const cacheindex::Damage& damage) override {
    // Wiped first, or the damage text would land on the line that shows the percentage.
    progress_.Clear();
    std::fputs(DamageLine(out_.index_path, damage).c_str(), context_.err);
    // The set makes a page count once however many damages it has: damages on pages 3, 3 and 7
    // print three lines but count two pages.
    if (damaged_.insert(damage.page).second) ++out_.damaged_pages;
  }
  void OnProgress(uint64_t read, uint64_t total) override {
    // Kept even when the pages are not followed, because OnRecord reports these numbers to the job
    // hook.
    read_ = read;
    total_ = total;
    if (!reading_.pages) return;
    progress_.Update(read, total);
    context_.Report(JobStage::kReading, read, total);
    if (reading_.writing) context_.Report(JobStage::kWriting, read, total);
  }
  bool Stopped() override { return stopped_ || context_.Cancelled(); }

 private:
  const ExportContext& context_;
  const LiveReading& reading_;
  Progress& progress_;
  const std::function<bool(const ListedRecord&, Progress&)>& take_;
  const std::function<bool(const std::string&)>& on_start_;
  LiveRecords& out_;
  std::set<uint64_t> damaged_;
  bool stopped_ = false;
  uint64_t read_ = 0;  // pages, as last told
  uint64_t total_ = 0;
};

}  // namespace

LiveRecords StreamLiveRecords(const std::string& cache_directory, const ExportContext& context,
                              const LiveReading& reading,
                              const std::function<bool(const ListedRecord&, Progress&)>& take,
                              const std::function<bool(const std::string&)>& on_start) {
  LiveRecords out;
  Progress progress(context.err, context.err_is_terminal, reading.progress_text);
  Streamer streamer(context, reading, progress, take, on_start, out);
  const ListingResult result =
      ListCache(*context.env, cache_directory, cacheindex::ReadOptions{}, streamer);
  // The line must be gone before the message below is printed, and before the caller writes its
  // own.
  progress.Clear();
  out.status = result.status;
  out.readable = result.summary.readable;
  out.index_path = result.index_path;
  if (result.status == ListingStatus::kNoIndex) {
    std::fputs(NoIndexLine(result.index_path).c_str(), context.err);
  }
  return out;
}

LiveRecords ReadLiveRecords(const std::string& cache_directory, const ExportContext& context) {
  std::vector<LiveRecord> records;
  LiveRecords out =
      StreamLiveRecords(cache_directory, context, {}, [&](const ListedRecord& listed, Progress&) {
        // Copied, since `listed` is valid only during the call.
        records.push_back({listed.record, listed.where.offset, listed.file});
        return true;
      });
  // Collected apart and moved in here, because `out` does not exist until the streaming has
  // returned.
  out.records = std::move(records);
  return out;
}

}  // namespace zevro::exporter
