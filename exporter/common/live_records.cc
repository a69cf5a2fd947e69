#include "exporter/common/live_records.h"

#include <cstdio>
#include <set>

#include "exporter/common/damage_text.h"
#include "exporter/common/progress.h"

namespace zevro::exporter {
namespace {

class Collector final : public ListingVisitor {
 public:
  Collector(const ExportContext& context, Progress& progress, LiveRecords& out)
      : context_(context), progress_(progress), out_(out) {}

  void OnStart(const std::string& index_path, uint64_t index_bytes) override {
    out_.index_path = index_path;
    progress_.Start(index_bytes);
  }
  void OnRecord(const ListedRecord& listed) override {
    out_.records.push_back({listed.record, listed.where.offset, listed.file});
  }
  void OnDamage(const cacheindex::Damage& damage) override {
    progress_.Clear();
    std::fputs(DamageLine(out_.index_path, damage).c_str(), context_.err);
    if (damaged_.insert(damage.page).second) ++out_.damaged_pages;
  }
  void OnProgress(uint64_t read, uint64_t total) override {
    progress_.Update(read, total);
    context_.Report(JobStage::kReading, read, total);
  }
  bool Stopped() override { return context_.Cancelled(); }

 private:
  const ExportContext& context_;
  Progress& progress_;
  LiveRecords& out_;
  std::set<uint64_t> damaged_;
};

}  // namespace

LiveRecords ReadLiveRecords(const std::string& cache_directory, const ExportContext& context) {
  LiveRecords out;
  Progress progress(context.err, context.err_is_terminal);
  Collector collector(context, progress, out);
  const ListingResult result =
      ListCache(*context.env, cache_directory, cacheindex::ReadOptions{}, collector);
  progress.Clear();
  out.status = result.status;
  out.readable = result.summary.readable;
  out.index_path = result.index_path;
  if (result.status == ListingStatus::kNoIndex) {
    std::fputs(NoIndexLine(result.index_path).c_str(), context.err);
  }
  return out;
}

}  // namespace zevro::exporter
