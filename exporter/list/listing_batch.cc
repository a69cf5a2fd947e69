#include "exporter/list/listing_batch.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

namespace zevro::exporter {
namespace {

// A batch grown past this by a huge text lets its room go when emptied, so
// that the batches' memory stays near its usual size.
constexpr size_t kKeptRoom = 4 * kBatchBytes;

static_assert(std::is_trivially_copyable_v<cacheindex::Damage>);

// Copies `value`'s bytes to `at`; the place after them.
template <typename T>
char* Put(char* at, const T& value) {
  std::memcpy(at, &value, sizeof value);
  return at + sizeof value;
}

// The value whose bytes lie at `at`; `at` moves past them.
template <typename T>
T Get(const char*& at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  at += sizeof value;
  return value;
}

}  // namespace

void ListingBatch::AddStart(const std::string& index_path, uint64_t index_bytes) {
  const uint64_t path_size = index_path.size();
  char* at = bytes_.AppendRoom(1 + 2 * sizeof(uint64_t) + index_path.size());
  at = Put(at, Tag::kStart);
  at = Put(at, path_size);
  at = Put(at, index_bytes);
  std::memcpy(at, index_path.data(), index_path.size());
  bytes_.Commit(at + index_path.size());
}

void ListingBatch::AddRecord(const ListedRecordView& listed) {
  const cacheindex::CacheRecordView& r = listed.record;
  const std::optional<std::string_view> texts[kTexts] = {
      r.url, r.post_digest, r.local_name, r.content_type, r.content_encoding, r.charset};
  RecordHead head;
  size_t text_bytes = 0;
  for (int i = 0; i < kTexts; ++i) {
    head.text_sizes[i] = texts[i] ? static_cast<uint32_t>(texts[i]->size()) : kAbsent;
    if (texts[i]) text_bytes += texts[i]->size();
  }
  head.page = listed.where.page;
  head.offset = listed.where.offset;
  head.method = r.method;
  head.last_modified = r.last_modified;
  head.last_accessed = r.last_accessed;
  head.expires = r.expires;
  head.content_length = r.content_length;
  head.flags =
      static_cast<uint8_t>((listed.where.status == cacheindex::RecordStatus::kStale ? kStale : 0) |
                           (listed.where.big ? kBig : 0));
  char* at = bytes_.AppendRoom(1 + sizeof head + text_bytes);
  at = Put(at, Tag::kRecord);
  at = Put(at, head);
  for (const std::optional<std::string_view>& text : texts) {
    if (!text || text->empty()) continue;
    std::memcpy(at, text->data(), text->size());
    at += text->size();
  }
  bytes_.Commit(at);
}

void ListingBatch::AddDamage(const cacheindex::Damage& damage) {
  char* at = bytes_.AppendRoom(1 + sizeof damage);
  at = Put(at, Tag::kDamage);
  bytes_.Commit(Put(at, damage));
}

void ListingBatch::AddProgress(uint64_t read, uint64_t total) {
  char* at = bytes_.AppendRoom(1 + 2 * sizeof(uint64_t));
  at = Put(at, Tag::kProgress);
  at = Put(at, read);
  bytes_.Commit(Put(at, total));
}

void ListingBatch::Replay(ListingVisitor& visitor, CachedFiles& files) const {
  const std::string_view bytes = bytes_.view();
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  cacheindex::CacheRecordView view;
  cacheindex::RecordLocation where;
  cacheindex::CacheRecord copy;
  while (at < end && !visitor.Stopped()) {
    switch (Get<Tag>(at)) {
      case Tag::kStart: {
        const auto path_size = Get<uint64_t>(at);
        const auto index_bytes = Get<uint64_t>(at);
        const std::string path(at, path_size);
        at += path_size;
        visitor.OnStart(path, index_bytes);
        break;
      }
      case Tag::kRecord: {
        const auto head = Get<RecordHead>(at);
        std::optional<std::string_view> texts[kTexts];
        for (int i = 0; i < kTexts; ++i) {
          if (head.text_sizes[i] == kAbsent) continue;
          texts[i] = std::string_view(at, head.text_sizes[i]);
          at += head.text_sizes[i];
        }
        view.url = *texts[kUrl];
        view.post_digest = *texts[kPostDigest];
        view.local_name = texts[kLocalName];
        view.content_type = texts[kContentType];
        view.content_encoding = texts[kContentEncoding];
        view.charset = texts[kCharset];
        view.method = head.method;
        view.content_length = head.content_length;
        view.last_modified = head.last_modified;
        view.last_accessed = head.last_accessed;
        view.expires = head.expires;
        where.status = (head.flags & kStale) != 0 ? cacheindex::RecordStatus::kStale
                                                  : cacheindex::RecordStatus::kLive;
        where.page = head.page;
        where.offset = head.offset;
        where.big = (head.flags & kBig) != 0;
        const CachedFile file =
            view.local_name ? FindCachedFile(files, *view.local_name) : CachedFile{};
        HandOver({view, where, file}, visitor, &copy);
        break;
      }
      case Tag::kDamage:
        visitor.OnDamage(Get<cacheindex::Damage>(at));
        break;
      case Tag::kProgress: {
        const auto read = Get<uint64_t>(at);
        const auto total = Get<uint64_t>(at);
        visitor.OnProgress(read, total);
        break;
      }
    }
  }
}

void ListingBatch::Clear() {
  if (bytes_.size() > kKeptRoom) {
    bytes_ = OutputBuffer();
  } else {
    bytes_.Clear();
  }
}

}  // namespace zevro::exporter
