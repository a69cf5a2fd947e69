// Runs the built zevexport as a user does, and reads back what it writes.
#ifndef ZEVRO_TESTS_EXPORTER_ZEVEXPORT_FIXTURE_H_
#define ZEVRO_TESTS_EXPORTER_ZEVEXPORT_FIXTURE_H_

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/test_locales.h"

namespace zevro::exporter {

// The column names zevexport list writes, in order, as its users see them.
inline constexpr const char* kColumnNames[] = {"url",
                                               "local_name",
                                               "file_exists",
                                               "content_type",
                                               "content_encoding",
                                               "charset",
                                               "method",
                                               "post",
                                               "content_length",
                                               "last_modified",
                                               "last_modified_stored",
                                               "last_accessed",
                                               "last_accessed_stored",
                                               "expires",
                                               "expires_stored",
                                               "file_size",
                                               "status",
                                               "page",
                                               "offset"};

struct RunResult {
  int status = -1;  // the exit status, or -1 when it did not exit
  std::string out;
  std::string err;
};

// Runs zevexport with `args`, standard output and error each to a file, as
// a user whose locale is `lang` (tests/support/test_locales.h; English
// unless said otherwise). With `out_path`, standard output goes there
// instead and `out` stays empty.
RunResult RunZevexport(const std::vector<std::string>& args, const std::string& out_path = "",
                       const std::string& lang = kEnglishLocale);

// Runs zevexport with standard error on a terminal (a pseudo-terminal whose
// every byte comes back in `err`) and standard output to a file.
RunResult RunZevexportOnTerminal(const std::vector<std::string>& args,
                                 const std::string& lang = kEnglishLocale);

// The rows of RFC 4180 text, each a list of fields; false in `ok` when the
// text is not well formed (a line not ended by CR LF, a stray quote).
std::vector<std::vector<std::string>> ParseCsv(const std::string& text, bool* ok);

// The rows of tab-separated text with \\ \t \n \r escapes.
std::vector<std::vector<std::string>> ParseTsv(const std::string& text);

// The lines that a terminal shows of what a program wrote to it: `text`
// split at CR and LF, without the lines of spaces that wipe a progress line.
std::vector<std::string> ShownLines(const std::string& text);

// The lines of `text`, without their LF.
std::vector<std::string> Lines(const std::string& text);

// One JSON object per line.
std::vector<nlohmann::ordered_json> ParseJsonLines(const std::string& text);

// A JSON value as the CSV and TSV formats write it.
std::string AsField(const nlohmann::ordered_json& value);

// A date as "YYYY-MM-DDThh:mm:ssZ", worked out with the C library.
std::string UtcText(int32_t seconds);

}  // namespace zevro::exporter

#endif  // ZEVRO_TESTS_EXPORTER_ZEVEXPORT_FIXTURE_H_
