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

struct Column {
  std::string_view name;
  std::string_view meaning;  // for the help text
};

inline constexpr Column kColumns[] = {
    {"url", "het adres (URL) van het record"},
    {"local_name", "de naam van het bewaarde bestand in de cachemap (M0xxxxxx.EXT)"},
    {"file_exists", "true als dat bestand er is (hoofdletters tellen niet), anders false"},
    {"content_type", "het inhoudstype, bijvoorbeeld text/html"},
    {"content_encoding", "de inhoudscodering, bijvoorbeeld x-gzip"},
    {"charset", "de tekenset, bijvoorbeeld iso-8859-1"},
    {"method", "de HTTP-methode zoals opgeslagen (een getal)"},
    {"post", "true als het record bij een formulier (POST) hoort"},
    {"content_length", "de lengte van de inhoud volgens de server"},
    {"last_modified", "laatst gewijzigd, ISO 8601 in UTC"},
    {"last_modified_stored", "laatst gewijzigd, zoals opgeslagen (seconden sinds 1970)"},
    {"last_accessed", "laatst bezocht, ISO 8601 in UTC"},
    {"last_accessed_stored", "laatst bezocht, zoals opgeslagen"},
    {"expires", "verloopt, ISO 8601 in UTC"},
    {"expires_stored", "verloopt, zoals opgeslagen"},
    {"file_size", "de grootte van het bewaarde bestand in bytes"},
    {"status", "live: een record van de index; stale: een oud record uit ongebruikte bytes"},
    {"page", "de pagina van fat.db waar het record begint"},
    {"offset", "de plaats in fat.db (bytes vanaf het begin) waar de sleutel begint"},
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
