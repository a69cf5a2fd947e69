// What the content type a record stores says: its media type, the
// character set it names, and whether the record is a page.
#ifndef ZEVRO_EXPORTER_COMMON_MEDIA_TYPE_H_
#define ZEVRO_EXPORTER_COMMON_MEDIA_TYPE_H_

#include <optional>
#include <string>
#include <string_view>

namespace zevro::exporter {

// The media type that `content_type` (as stored) names: the text before
// any ';', without spaces and tabs around it, its letters in lower case
// ("text/html" of " Text/HTML ; charset=x").
std::string MediaType(std::string_view content_type);

// The value of its "charset" parameter, without quotes and spaces around
// it, as written; empty when it has none ("iso-8859-2" of
// "text/html; Charset=\"iso-8859-2\"").
std::string CharsetParameter(std::string_view content_type);

// Whether a record is an HTML page: by its content type (as stored) when it
// has one, else by its local name's ending (.htm, .html, any case).
bool IsPage(const std::optional<std::string_view>& content_type, std::string_view local_name);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_MEDIA_TYPE_H_
