// The hand-over of listing batches (listing_batch.h) from the thread that
// fills them to the thread that empties them: a fixed set of batches goes
// round, so the memory is bounded by their number. The filler takes an
// empty batch (waiting while all are full), fills it and puts it in line;
// the emptier takes the batches in line in order and gives each back empty.
// Either side can end it early: the emptier stops it when it wants no more
// (its output failed), the filler finishes it when nothing more comes. No
// side waits on the other once it is stopped or finished.
#ifndef ZEVRO_EXPORTER_LIST_BATCH_QUEUE_H_
#define ZEVRO_EXPORTER_LIST_BATCH_QUEUE_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "exporter/list/listing_batch.h"

namespace zevro::exporter {

class BatchQueue {
 public:
  // `batches` batches go round (at least one).
  explicit BatchQueue(size_t batches);

  BatchQueue(const BatchQueue&) = delete;
  BatchQueue& operator=(const BatchQueue&) = delete;

  // Filler: an empty batch, once one is free; nullptr once stopped.
  ListingBatch* TakeEmpty();
  // Filler: puts a batch taken from TakeEmpty in line (dropped when
  // stopped).
  void Put(ListingBatch* batch);
  // Filler: nothing more comes; the emptier gets what is in line, then
  // nullptr.
  void Finish();

  // Emptier: the next batch in line, once there is one; nullptr when the
  // queue is finished and nothing is left in line, or when it is stopped.
  ListingBatch* TakeFull();
  // Emptier: gives back a batch taken from TakeFull, emptied here.
  void GiveBack(ListingBatch* batch);
  // Emptier: wants no more; TakeEmpty gives nullptr from now on.
  void Stop();

  // Whether Stop was called; any thread, without waiting.
  bool stopped() const { return stopped_.load(std::memory_order_acquire); }

 private:
  std::vector<std::unique_ptr<ListingBatch>> batches_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ListingBatch*> empty_;  // guarded by mutex_
  std::deque<ListingBatch*> full_;    // guarded by mutex_, in order
  bool finished_ = false;             // guarded by mutex_
  std::atomic<bool> stopped_ = false;
};

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_LIST_BATCH_QUEUE_H_
