/*
 * Fills one row of typed values from a listed record, by fixed indexes that must follow the order
 * of kColumns.
 */
#include "exporter/record_columns.h"

#include "exporter/iso_date.h"
#include "platform/ansi.h"

namespace zevro::exporter {
namespace {

// A string that is present but empty stays a text; only a missing one becomes absent.
void SetText(const std::optional<std::string>& text, Value& value) {
  if (text) {
    value.SetText() = AnsiToUtf8(*text);
  } else {
    value.SetAbsent();
  }
}

// One date fills two columns: 0 makes the ISO one absent, while the stored one still gets the
// number 0.
void SetDate(int32_t seconds, Value& iso, Value& stored) {
  if (seconds == 0) {
    iso.SetAbsent();
  } else {
    iso.SetText() = IsoDate(seconds);
  }
  stored.SetNumber(seconds);
}

}  // namespace

void RecordValues(const ListedRecord& listed, std::vector<Value>* values) {
  const cacheindex::CacheRecord& r = listed.record;
  // Every slot is set below, so a reused vector keeps no value of an earlier record. The pointer
  // is taken after resize, which may move the elements.
  values->resize(kColumnCount);
  Value* v = values->data();
  v[0].SetText() = AnsiToUtf8(r.url);
  SetText(r.local_name, v[1]);
  v[2].SetTruth(listed.file.exists);
  SetText(r.content_type, v[3]);
  SetText(r.content_encoding, v[4]);
  SetText(r.charset, v[5]);
  v[6].SetNumber(r.method);
  v[7].SetTruth(r.has_post());
  v[8].SetNumber(r.content_length);
  SetDate(r.last_modified, v[9], v[10]);
  SetDate(r.last_accessed, v[11], v[12]);
  SetDate(r.expires, v[13], v[14]);
  if (listed.file.size) {
    v[15].SetNumber(static_cast<int64_t>(*listed.file.size));
  } else {
    v[15].SetAbsent();
  }
  v[16].SetText() = listed.where.status == cacheindex::RecordStatus::kLive ? "live" : "stale";
  v[17].SetNumber(static_cast<int64_t>(listed.where.page));
  v[18].SetNumber(static_cast<int64_t>(listed.where.offset));
}

}  // namespace zevro::exporter
