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
#ifndef ZEVRO_EXPORTER_ROW_FORMAT_H_
#define ZEVRO_EXPORTER_ROW_FORMAT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exporter/record_columns.h"

namespace zevro::exporter {

enum class RowFormat { kCsv, kTsv, kJson };

// The format named `name` ("csv", "tsv", "json"), or nullopt.
std::optional<RowFormat> RowFormatNamed(std::string_view name);

// Appends the header row of `format` (nothing for JSON).
void AppendHeader(RowFormat format, std::string* out);

// Appends one row: `values` has one value per column.
void AppendRow(RowFormat format, const std::vector<Value>& values, std::string* out);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_ROW_FORMAT_H_
