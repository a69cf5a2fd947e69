// The hand-over of batches between two threads: in order, bounded, and
// ended from either side without a thread left waiting.
#include "exporter/list/batch_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace zevro::exporter {
namespace {

TEST(BatchQueueTest, BatchesComeInOrderThenNothingOnceFinished) {
  BatchQueue queue(2);
  std::thread filler([&queue] {
    for (uint64_t i = 0; i < 50; ++i) {
      ListingBatch* batch = queue.TakeEmpty();
      if (batch == nullptr) {
        ADD_FAILURE() << "no empty batch";
        break;
      }
      batch->AddProgress(i, 50);
      queue.Put(batch);
    }
    queue.Finish();
  });
  // Replays each batch's progress into a list.
  struct Progress final : ListingVisitor {
    void OnRecord(const ListedRecord& /*listed*/) override {}
    void OnDamage(const cacheindex::Damage& /*damage*/) override {}
    void OnProgress(uint64_t read, uint64_t /*total*/) override { seen.push_back(read); }
    std::vector<uint64_t> seen;
  } progress;
  CachedFiles files(PosixEnv(), "/nonexistent");
  while (ListingBatch* batch = queue.TakeFull()) {
    batch->Replay(progress, files);
    queue.GiveBack(batch);
  }
  filler.join();
  ASSERT_EQ(progress.seen.size(), 50u);
  for (uint64_t i = 0; i < 50; ++i) EXPECT_EQ(progress.seen[i], i);
}

TEST(BatchQueueTest, StopFreesAFillerThatWaitsForRoom) {
  BatchQueue queue(2);
  int taken = 0;
  std::thread filler([&] {
    // Fills every batch, then waits for one to come back until stopped.
    while (ListingBatch* batch = queue.TakeEmpty()) {
      ++taken;
      queue.Put(batch);
    }
  });
  ListingBatch* first = queue.TakeFull();
  ASSERT_NE(first, nullptr);
  queue.GiveBack(first);
  queue.Stop();
  filler.join();
  EXPECT_GE(taken, 1);
  EXPECT_TRUE(queue.stopped());
  EXPECT_EQ(queue.TakeFull(), nullptr);
  EXPECT_EQ(queue.TakeEmpty(), nullptr);
}

}  // namespace
}  // namespace zevro::exporter
