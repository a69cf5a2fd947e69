/*
 * Takes apart a stored content type: the text before the first semicolon is the media type, and
 * the parameters after it are searched for the character set. Names are compared without regard to
 * ASCII case, and IsPage builds on MediaType.
 */
#include "exporter/common/media_type.h"

#include "platform/ascii_case.h"

namespace zevro::exporter {
namespace {

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  // Without this, substr would throw on a text that is empty or all blanks.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

}  // namespace

std::string MediaType(std::string_view content_type) {
  return AsciiLowered(Trimmed(content_type.substr(0, content_type.find(';'))));
}

std::string CharsetParameter(std::string_view content_type) {
  constexpr std::string_view kName = "charset";
  for (size_t semicolon = content_type.find(';'); semicolon != std::string_view::npos;) {
    const size_t next = content_type.find(';', semicolon + 1);
    std::string_view parameter = content_type.substr(
        semicolon + 1, next == std::string_view::npos ? next : next - semicolon - 1);
    // Moved on before the tests, so that `continue` reaches the next parameter or ends the loop
    // after the last.
    semicolon = next;
    const size_t equals = parameter.find('=');
    if (equals == std::string_view::npos ||
        !EqualIgnoringAsciiCase(Trimmed(parameter.substr(0, equals)), kName)) {
      continue;
    }
    std::string_view value = Trimmed(parameter.substr(equals + 1));
    // The length test keeps a lone quote from serving as both the opening and the closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = Trimmed(value.substr(1, value.size() - 2));
    }
    return std::string(value);
  }
  return "";
}

bool IsPage(const std::optional<std::string_view>& content_type, std::string_view local_name) {
  // A stored type decides alone, even an empty one; the name is not looked at then.
  if (content_type) return MediaType(*content_type) == "text/html";
  const std::string name = AsciiLowered(local_name);
  return name.ends_with(".htm") || name.ends_with(".html");
}

}  // namespace zevro::exporter
