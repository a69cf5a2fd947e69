#include "scanner/scan.h"

#include <array>
#include <cstring>
#include <utility>

#include "scanner/sift.h"
#include "shared/short_string.h"

namespace zevro {
namespace {

// Report filter: a URL whose last character lies in this range, or is 0x03,
// is left out.
constexpr unsigned char kBadLastFirst = 0x99;
constexpr unsigned char kBadLastLast = 0xE6;
constexpr unsigned char kBadLastControl = 0x03;

// A text of a record, cut to the short string's length, kept by the scan
// from one block to the next.
struct Text {
  char bytes[ShortString::kMaxLength];
  size_t size = 0;
  std::string_view view() const { return std::string_view(bytes, size); }
  bool SameAs(const Text& other) const {
    return size == other.size && std::memcmp(bytes, other.bytes, size) == 0;
  }
};

// The scan of one run: the state and the texts carry over between blocks.
class Scan {
 public:
  Scan(ScanState state, ScanListener& listener, Sift sift)
      : state_(state), listener_(listener), sift_(sift) {}

  // Examines the offsets [0, block.limit()) of a block.
  void Examine(const Block& block) {
    b_ = block.data;
    n_ = block.bytes;
    const size_t limit = block.limit();
    for (size_t i = 0; i < limit;) {
      if (state_ == ScanState::kLocalName) {
        i = FindLocalName(sift_, b_, i, limit);
        if (i == limit) return;
        TakeText(i, &local_name_);
        state_ = ScanState::kUrl;
        ++i;
        continue;
      }
      // A content type counts only before the URL; once one is taken, the
      // URL found is still the first one after it.
      const size_t url = FindUrl(sift_, b_, i, limit);
      if (content_type_.size == 0) {
        const size_t type = FindContentType(sift_, b_, i, url);
        if (type < url) TakeText(type + 4, &content_type_);
      }
      if (url == limit) return;
      TakeUrl(url, block.base);
      i = url + 1;
    }
  }

 private:
  // The text at offset i: up to the next zero byte or the end of the
  // block's bytes, cut to the short string's length.
  void TakeText(size_t i, Text* text) const {
    const size_t room = std::min(n_ - i, ShortString::kMaxLength);
    const void* zero = std::memchr(b_ + i, 0, room);
    text->size = zero == nullptr
                     ? room
                     : static_cast<size_t>(static_cast<const unsigned char*>(zero) - (b_ + i));
    std::memcpy(text->bytes, b_ + i, text->size);
  }

  void TakeUrl(size_t i, uint64_t base) {
    Text& url = *url_;
    TakeText(i, &url);
    listener_.OnIndexLine(base + i + 1, local_name_.view());
    // Every URL gets its cached-file check, whatever the later tests say.
    bool reported = listener_.CachedFileExists(local_name_.view());
    if (reported) {
      const unsigned char last =
          url.size == 0 ? 0 : static_cast<unsigned char>(url.bytes[url.size - 1]);
      reported = !url.SameAs(*previous_url_) && !(last >= kBadLastFirst && last <= kBadLastLast) &&
                 last != kBadLastControl;
    }
    if (reported) listener_.OnReportEntry({local_name_.view(), content_type_.view(), url.view()});
    std::swap(url_, previous_url_);
    local_name_.size = 0;
    content_type_.size = 0;
    state_ = ScanState::kLocalName;
  }

  ScanState state_;
  ScanListener& listener_;
  Sift sift_;
  const unsigned char* b_ = nullptr;
  size_t n_ = 0;
  // The current record's texts, and the URL of the record before it.
  Text local_name_;
  Text content_type_;
  Text urls_[2];
  Text* url_ = &urls_[0];
  Text* previous_url_ = &urls_[1];
};

}  // namespace

bool ScanCacheIndex(ReadableFile& cache_index, uint64_t start, ScanState start_state,
                    ScanListener& listener, const ScanReading& reading) {
  Scan scan(start_state, listener, reading.sift);
  BlockReader blocks(cache_index, start, reading.piece_size);
  bool read_ok = true;
  for (;;) {
    const Block& block = blocks.Next();
    if (block.failed) read_ok = false;
    listener.OnBlock(block.base, block.bytes);
    scan.Examine(block);
    if (block.last()) return read_ok;
  }
}

}  // namespace zevro
