#include "exporter/list/listing_pipeline.h"

#include <exception>
#include <thread>

#include "exporter/list/batch_queue.h"
#include "exporter/list/listing_batch.h"

namespace zevro::exporter {
namespace {

// On the reading thread: everything the listing hands over into batches,
// each put in line when full.
class Recorder final : public ListingVisitor {
 public:
  explicit Recorder(BatchQueue& queue) : queue_(queue) {}

  void OnStart(const std::string& index_path, uint64_t index_bytes) override {
    if (!Batch()) return;
    batch_->AddStart(index_path, index_bytes);
    PutWhenFull();
  }
  bool OnRecordView(const ListedRecordView& listed) override {
    if (!Batch()) return true;
    batch_->AddRecord(listed);
    PutWhenFull();
    return true;
  }
  void OnRecord(const ListedRecord& listed) override {
    const cacheindex::CacheRecordView view = cacheindex::ViewOf(listed.record);
    OnRecordView({view, listed.where, listed.file});
  }
  void OnDamage(const cacheindex::Damage& damage) override {
    if (!Batch()) return;
    batch_->AddDamage(damage);
    PutWhenFull();
  }
  void OnProgress(uint64_t read, uint64_t total) override {
    if (!Batch()) return;
    batch_->AddProgress(read, total);
    PutWhenFull();
  }
  bool Stopped() override { return queue_.stopped(); }
  bool FindsFilesItself() override { return true; }

  // Puts the batch being filled in line.
  void Flush() {
    if (batch_ != nullptr) queue_.Put(batch_);
    batch_ = nullptr;
  }

 private:
  // Whether there is a batch to fill (none once the queue is stopped).
  bool Batch() {
    if (batch_ == nullptr) batch_ = queue_.TakeEmpty();
    return batch_ != nullptr;
  }
  void PutWhenFull() {
    if (batch_->full()) Flush();
  }

  BatchQueue& queue_;
  ListingBatch* batch_ = nullptr;
};

}  // namespace

ListingResult ListCacheOnTwoThreads(Env& env, const std::string& cache_directory,
                                    const cacheindex::ReadOptions& options,
                                    ListingVisitor& visitor) {
  BatchQueue queue(kBatchesInFlight);
  ListingResult result;
  std::exception_ptr failure;
  std::thread reader([&] {
    try {
      Recorder recorder(queue);
      result = ListCache(env, cache_directory, options, recorder);
      recorder.Flush();
    } catch (...) {
      failure = std::current_exception();
    }
    queue.Finish();
  });
  try {
    CachedFiles files(env, cache_directory);
    while (ListingBatch* batch = queue.TakeFull()) {
      batch->Replay(visitor, files);
      queue.GiveBack(batch);
      if (visitor.Stopped()) queue.Stop();
    }
  } catch (...) {
    queue.Stop();
    reader.join();
    throw;
  }
  reader.join();
  if (failure) std::rethrow_exception(failure);
  return result;
}

}  // namespace zevro::exporter
