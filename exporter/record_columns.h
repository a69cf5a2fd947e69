// The columns of a listed record, as `zevexport list` writes them: one row
// per record, in this order, in every format. A value is absent, a truth
// value, a whole number or a text (UTF-8; the cache index's Windows-1252
// bytes converted).
#ifndef ZEVRO_EXPORTER_RECORD_COLUMNS_H_
#define ZEVRO_EXPORTER_RECORD_COLUMNS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exporter/cache_listing.h"

namespace zevro::exporter {

// One value; its text keeps its room from row to row.
struct Value {
  enum class Kind { kAbsent, kTruth, kNumber, kText };
  Kind kind = Kind::kAbsent;
  bool truth = false;
  int64_t number = 0;
  std::string text;

  void SetAbsent() { kind = Kind::kAbsent; }
  void SetTruth(bool value) {
    kind = Kind::kTruth;
    truth = value;
  }
  void SetNumber(int64_t value) {
    kind = Kind::kNumber;
    number = value;
  }
  // The text is set by the caller.
  std::string& SetText() {
    kind = Kind::kText;
    text.clear();
    return text;
  }
};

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

// The values of one record, one per column. A date stored as 0 has no ISO
// text; a string the record does not hold, and the size of a cached file
// that is not a regular file, are absent.
void RecordValues(const ListedRecord& listed, std::vector<Value>* values);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_RECORD_COLUMNS_H_
