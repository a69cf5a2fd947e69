#include "exporter/list/batch_queue.h"

#include <algorithm>

namespace zevro::exporter {

BatchQueue::BatchQueue(size_t batches) {
  for (size_t i = 0; i < std::max<size_t>(batches, 1); ++i) {
    batches_.push_back(std::make_unique<ListingBatch>());
    empty_.push_back(batches_.back().get());
  }
}

ListingBatch* BatchQueue::TakeEmpty() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return stopped() || !empty_.empty(); });
  if (stopped()) return nullptr;
  ListingBatch* batch = empty_.back();
  empty_.pop_back();
  return batch;
}

void BatchQueue::Put(ListingBatch* batch) {
  {
    std::lock_guard lock(mutex_);
    if (stopped()) {
      batch->Clear();
      empty_.push_back(batch);
      return;
    }
    full_.push_back(batch);
  }
  changed_.notify_all();
}

void BatchQueue::Finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
}

ListingBatch* BatchQueue::TakeFull() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return stopped() || finished_ || !full_.empty(); });
  if (stopped() || full_.empty()) return nullptr;
  ListingBatch* batch = full_.front();
  full_.pop_front();
  return batch;
}

void BatchQueue::GiveBack(ListingBatch* batch) {
  batch->Clear();
  {
    std::lock_guard lock(mutex_);
    empty_.push_back(batch);
  }
  changed_.notify_all();
}

void BatchQueue::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_.store(true, std::memory_order_release);
  }
  changed_.notify_all();
}

}  // namespace zevro::exporter
