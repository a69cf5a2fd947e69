/*
 * Opens the cache index of a directory, has cacheindex::ReadCacheIndex read it and passes what
 * turns up on to a ListingVisitor. ListCache joins the two ends: a FileSource supplies the bytes,
 * and a Lister takes the reader's calls, adds each record's cached file and offers the record as
 * views before any copy is made. One CachedFiles serves both the search for the index and the
 * lookups for the records.
 */
#include "exporter/common/cache_listing.h"

#include <memory>

#include "platform/file_size.h"
#include "shared/program_files.h"

namespace zevro::exporter {
namespace {

// The cache index as the reader's byte source.
class FileSource final : public cacheindex::ByteSource {
 public:
  FileSource(std::unique_ptr<ReadableFile> file, uint64_t size)
      : file_(std::move(file)), size_(size) {}
  uint64_t Size() override { return size_; }
  int64_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
    return file_->ReadAt(offset, buffer, n);
  }

 private:
  std::unique_ptr<ReadableFile> file_;
  uint64_t size_;
};

class Lister final : public cacheindex::CacheIndexVisitor {
 public:
  // The visitor is asked here, once, whether it finds the files itself; the answer holds for the
  // whole reading.
  Lister(CachedFiles& files, ListingVisitor& visitor)
      : files_(files), visitor_(visitor), find_files_(!visitor.FindsFilesItself()) {}

  void OnRecord(const cacheindex::CacheRecord& record,
                const cacheindex::RecordLocation& where) override {
    const CachedFile file = FileOf(record.local_name);
    visitor_.OnRecord({record, where, file});
  }
  // Every record comes this way: to the visitor as it is, or copied.
  bool OnRecordView(const cacheindex::CacheRecordView& record,
                    const cacheindex::RecordLocation& where) override {
    const CachedFile file = FileOf(record.local_name);
    HandOver({record, where, file}, visitor_, &record_);
    // HandOver has delivered the record by now, in one form or the other, so it counts as taken.
    return true;
  }
  void OnDamage(const cacheindex::Damage& damage) override { visitor_.OnDamage(damage); }
  void OnProgress(uint64_t read, uint64_t total) override { visitor_.OnProgress(read, total); }
  bool Stopped() override { return visitor_.Stopped(); }

 private:
  template <typename Text>
  CachedFile FileOf(const std::optional<Text>& local_name) {
    // A record without a local name also gets the empty CachedFile, whose `exists` is false.
    return find_files_ && local_name ? FindCachedFile(files_, *local_name) : CachedFile{};
  }

  CachedFiles& files_;
  ListingVisitor& visitor_;
  bool find_files_;
  cacheindex::CacheRecord record_;  // the copy for OnRecord, reused
};

}  // namespace

void HandOver(const ListedRecordView& listed, ListingVisitor& visitor,
              cacheindex::CacheRecord* copy) {
  if (visitor.OnRecordView(listed)) return;
  cacheindex::CopyRecord(listed.record, copy);
  visitor.OnRecord({*copy, listed.where, listed.file});
}

ListingResult ListCache(Env& env, const std::string& cache_directory,
                        const cacheindex::ReadOptions& options, ListingVisitor& visitor) {
  ListingResult result;
  CachedFiles files(env, cache_directory);
  // "fat.db" without its leading separator.
  const std::string_view index_name = kCacheIndexFileName.substr(1);
  const CachedFile index = FindCachedFile(files, index_name);
  // Without such an entry the path is put together from the plain name, so that the caller has a
  // path to show even with kNoIndex.
  result.index_path =
      index.exists ? index.path : cache_directory + std::string(kCacheIndexFileName);
  std::unique_ptr<ReadableFile> file = env.Open(result.index_path, OpenMode::kReadOnly);
  const std::optional<uint64_t> size = RegularFileSize(result.index_path, Links::kFollow);
  // A directory or another special file fails the size test, while a link to a regular file
  // passes. Returning here means that the visitor gets no OnStart.
  if (file == nullptr || !size) {
    result.status = ListingStatus::kNoIndex;
    return result;
  }
  visitor.OnStart(result.index_path, *size);
  FileSource source(std::move(file), *size);
  Lister lister(files, visitor);
  result.summary = cacheindex::ReadCacheIndex(source, options, lister);
  // A reading that was stopped without damage keeps kOk; only the summary tells of the stop.
  if (result.summary.damage > 0) result.status = ListingStatus::kDamaged;
  return result;
}

}  // namespace zevro::exporter
