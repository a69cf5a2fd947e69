// A cache directory listed on two threads: a second thread reads the cache
// index (ListCache, cache_listing.h) and captures what it hands over in
// batches (listing_batch.h); the calling thread finds each record's cached
// file and hands each batch on to the visitor, so that reading and decoding
// go on while the visitor formats and writes. The visitor gets exactly what ListCache would give
// it, in the same order, on the calling thread; what is in flight is bounded by a few batches
// (batch_queue.h).
#ifndef ZEVRO_EXPORTER_LIST_LISTING_PIPELINE_H_
#define ZEVRO_EXPORTER_LIST_LISTING_PIPELINE_H_

#include <cstddef>
#include <string>

#include "cacheindex/cache_index.h"
#include "exporter/common/cache_listing.h"
#include "platform/env.h"

namespace zevro::exporter {

// The batches in flight: one being filled, one being emptied, two between
// (small batches, so that the second thread has its first one soon and the
// last one is written soon after the reading ends).
inline constexpr size_t kBatchesInFlight = 4;

// ListCache with the reading on a second thread. Once the visitor is
// stopped, the reading stops too and what is still in flight is dropped;
// the call returns when the second thread has ended. `env` is used on both
// threads while the call lasts. The record a visitor gets holds
// the fields its row writes (listing_batch.h).
ListingResult ListCacheOnTwoThreads(Env& env, const std::string& cache_directory,
                                    const cacheindex::ReadOptions& options,
                                    ListingVisitor& visitor);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_LIST_LISTING_PIPELINE_H_
