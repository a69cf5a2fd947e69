/*
 * Escapes text for HTML by copying each run of plain characters whole and replacing the special
 * character that ends it.
 */
#include "exporter/mirror/html_text.h"

namespace zevro::exporter {

void AppendHtmlText(std::string_view text, std::string* out) {
  for (;;) {
    const size_t special = text.find_first_of("&<>\"'");
    // When none is left, npos makes substr take the whole rest.
    out->append(text.substr(0, special));
    if (special == std::string_view::npos) return;
    switch (text[special]) {
      case '&':
        out->append("&amp;");
        break;
      case '<':
        out->append("&lt;");
        break;
      case '>':
        out->append("&gt;");
        break;
      case '"':
        out->append("&quot;");
        break;
      // Only the single quote is left.
      default:
        out->append("&#39;");
        break;
    }
    text.remove_prefix(special + 1);
  }
}

}  // namespace zevro::exporter
