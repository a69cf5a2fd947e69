// Text put into HTML that the programs write: & < > and " written as
// character references, so that no text from a cache becomes markup or ends
// an attribute value in double quotes; and ' too where a text may stand in
// single quotes.
#ifndef ZEVRO_SHARED_HTML_TEXT_H_
#define ZEVRO_SHARED_HTML_TEXT_H_

#include <string>
#include <string_view>

namespace zevro {

// What becomes of an apostrophe.
enum class Apostrophes {
  kKept,     // written as it is (the report's lines, whose values are in double quotes)
  kEscaped,  // written as &#39; (for a value in either quote)
};

// Appends `text` with & < > " escaped as &amp; &lt; &gt; &quot;, and ' as
// `apostrophes` says.
void AppendHtmlEscaped(std::string_view text, Apostrophes apostrophes, std::string* out);

}  // namespace zevro

#endif  // ZEVRO_SHARED_HTML_TEXT_H_
