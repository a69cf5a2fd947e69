// The columns of a listed record, as `zevexport list` writes them: one row
// per record, in this order, in every format. A value is absent, a truth
// value, a whole number or a text (UTF-8; the cache index's Windows-1252
// bytes converted by the format).
#ifndef ZEVRO_EXPORTER_LIST_RECORD_COLUMNS_H_
#define ZEVRO_EXPORTER_LIST_RECORD_COLUMNS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "exporter/common/cache_listing.h"

namespace zevro::exporter {

// What each column holds is told by `zevexport list --help`
// (list_command.cc), in the same order.
struct Column {
  std::string_view name;
};

inline constexpr Column kColumns[] = {
    {"url"},
    {"local_name"},
    {"file_exists"},
    {"content_type"},
    {"content_encoding"},
    {"charset"},
    {"method"},
    {"post"},
    {"content_length"},
    {"last_modified"},
    {"last_modified_stored"},
    {"last_accessed"},
    {"last_accessed_stored"},
    {"expires"},
    {"expires_stored"},
    {"file_size"},
    {"status"},
    {"page"},
    {"offset"},
};

inline constexpr size_t kColumnCount = std::size(kColumns);

// Hands the values of one record to `sink`, one per column in column order:
// sink.Absent(), sink.Truth(bool), sink.Number(int64_t), sink.Date(int32_t)
// for the ISO text of a stored date, sink.Ansi(bytes) for Windows-1252
// bytes of the cache index, sink.Ascii(text) for a text of ours. A date
// stored as 0 has no ISO text; a string the record does not hold, and the
// size of a cached file that is not a regular file, are absent.
template <typename Sink>
void WriteColumns(const ListedRecordView& listed, Sink& sink) {
  const cacheindex::CacheRecordView& r = listed.record;
  auto text = [&sink](const std::optional<std::string_view>& value) {
    if (value) {
      sink.Ansi(*value);
    } else {
      sink.Absent();
    }
  };
  auto date = [&sink](int32_t seconds) {
    if (seconds == 0) {
      sink.Absent();
    } else {
      sink.Date(seconds);
    }
    sink.Number(seconds);
  };
  sink.Ansi(r.url);
  text(r.local_name);
  sink.Truth(listed.file.exists);
  text(r.content_type);
  text(r.content_encoding);
  text(r.charset);
  sink.Number(r.method);
  sink.Truth(r.has_post());
  sink.Number(r.content_length);
  date(r.last_modified);
  date(r.last_accessed);
  date(r.expires);
  if (listed.file.size) {
    sink.Number(static_cast<int64_t>(*listed.file.size));
  } else {
    sink.Absent();
  }
  sink.Ascii(listed.where.status == cacheindex::RecordStatus::kLive ? "live" : "stale");
  sink.Number(static_cast<int64_t>(listed.where.page));
  sink.Number(static_cast<int64_t>(listed.where.offset));
}

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_LIST_RECORD_COLUMNS_H_
