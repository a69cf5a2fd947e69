// The output formats of `zevexport list`:
//   csv   RFC 4180: a header row of the column names, then one row per
//         record; fields separated by commas, lines ended by CR LF; a field
//         that holds a comma, a double quote, CR or LF is put in double
//         quotes, each double quote in it doubled. Absent values are empty.
//   tsv   a header row, then one row per record; fields separated by tabs,
//         lines ended by LF; in a text, a backslash, tab, LF and CR are
//         written \\ \t \n \r. Absent values are empty.
//   json  one JSON object per line (no header), the column names as keys in
//         column order; absent values are null, truth values true or false,
//         numbers numbers.
// Texts of the cache index (Windows-1252) are written as UTF-8.
#ifndef ZEVRO_EXPORTER_LIST_ROW_FORMAT_H_
#define ZEVRO_EXPORTER_LIST_ROW_FORMAT_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "exporter/common/cache_listing.h"
#include "exporter/list/output_buffer.h"

namespace zevro::exporter {

enum class RowFormat { kCsv, kTsv, kJson };

// The format named `name` ("csv", "tsv", "json"), or nullopt.
std::optional<RowFormat> RowFormatNamed(std::string_view name);

// Writes the rows of one format.
class RowFormatter {
 public:
  virtual ~RowFormatter() = default;
  // Appends the header row (nothing for JSON).
  virtual void AppendHeader(OutputBuffer* out) = 0;
  // Appends the row of one record.
  virtual void AppendRecord(const ListedRecordView& listed, OutputBuffer* out) = 0;
  // The same for a record held as a copy.
  void AppendRecord(const ListedRecord& listed, OutputBuffer* out);
};

std::unique_ptr<RowFormatter> MakeRowFormatter(RowFormat format);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_LIST_ROW_FORMAT_H_
