// Text put into HTML that the program writes: every & < > " and ' written
// as a character reference, so that no text from a cache becomes markup or
// ends an attribute value, whichever quote it is in.
#ifndef ZEVRO_EXPORTER_MIRROR_HTML_TEXT_H_
#define ZEVRO_EXPORTER_MIRROR_HTML_TEXT_H_

#include <string>
#include <string_view>

namespace zevro::exporter {

// Appends `text` with & < > " ' escaped.
void AppendHtmlText(std::string_view text, std::string* out);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_MIRROR_HTML_TEXT_H_
