#include "exporter/common/url_resolver.h"

#include <uriparser/Uri.h>

#include <cstring>

#include "platform/ascii_case.h"

namespace zevro::exporter {
namespace {

// Schemes and the ports they have when none is written.
struct DefaultPort {
  std::string_view scheme;
  std::string_view port;
};
constexpr DefaultPort kDefaultPorts[] = {
    {"http", "80"}, {"https", "443"}, {"ftp", "21"}, {"gopher", "70"}};

// Bytes below 0x7F besides controls and space that a URI cannot hold.
constexpr std::string_view kUnfitBytes = "\"<>\\^`{|}[]";

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsUnfit(unsigned char byte) {
  return byte <= 0x20 || byte >= 0x7F ||
         kUnfitBytes.find(static_cast<char>(byte)) != std::string_view::npos;
}

// `text` cleaned (spaces and controls at either end dropped, tabs, CR and
// LF inside removed) and escaped (bytes a URI cannot hold, a '%' that
// starts no escape, every '#' after the first) into a form that the URI
// parser reads.
std::string CleanedAndEscaped(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size() + 16);
  bool fragment = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (IsUnfit(byte)) {
      AppendPercentEncoded(byte, &out);
    } else if (c == '%' &&
               !(i + 2 < text.size() && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2]))) {
      AppendPercentEncoded(byte, &out);
    } else if (c == '#' && fragment) {
      AppendPercentEncoded(byte, &out);
    } else {
      fragment |= c == '#';
      out += c;
    }
  }
  return out;
}

// A parsed URI, freed with its owner.
class Uri {
 public:
  Uri() { std::memset(&uri_, 0, sizeof uri_); }
  ~Uri() { uriFreeUriMembersA(&uri_); }
  Uri(const Uri&) = delete;
  Uri& operator=(const Uri&) = delete;

  // Parses `text`, which must outlive this object.
  bool Parse(const std::string& text) {
    const char* error = nullptr;
    return uriParseSingleUriA(&uri_, text.c_str(), &error) == URI_SUCCESS;
  }
  bool IsAbsolute() const { return uri_.scheme.first != nullptr; }
  UriUriA* get() { return &uri_; }

  // The normalised text, without its fragment.
  std::optional<std::string> NormalisedText() {
    if (uriNormalizeSyntaxA(&uri_) != URI_SUCCESS) return std::nullopt;
    int length = 0;
    if (uriToStringCharsRequiredA(&uri_, &length) != URI_SUCCESS || length < 0) {
      return std::nullopt;
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    if (uriToStringA(text.data(), &uri_, length + 1, nullptr) != URI_SUCCESS) {
      return std::nullopt;
    }
    text.resize(std::strlen(text.c_str()));
    return text;
  }

 private:
  UriUriA uri_;
};

// A normalised address without its fragment and its scheme's default port,
// and with "/" for an empty path after a host.
std::string WithoutFragmentOrDefaultPort(std::string text) {
  const size_t hash = text.find('#');
  if (hash != std::string::npos) text.resize(hash);
  const size_t colon = text.find(':');
  if (colon == std::string::npos || text.compare(colon, 3, "://") != 0) return text;
  const std::string scheme = AsciiLowered(std::string_view(text).substr(0, colon));
  const size_t host = colon + 3;
  size_t end = text.find_first_of("/?", host);
  if (end == std::string::npos) end = text.size();
  const size_t at = text.rfind('@', end);
  const size_t port_colon = text.rfind(':', end);
  if (port_colon != std::string::npos && port_colon >= host &&
      (at == std::string::npos || at < host || port_colon > at) &&
      text.find(']', port_colon) > end) {
    const std::string_view port =
        std::string_view(text).substr(port_colon + 1, end - port_colon - 1);
    bool is_default = port.empty();
    for (const DefaultPort& known : kDefaultPorts) {
      is_default |= known.scheme == scheme && known.port == port;
    }
    if (is_default) {
      text.erase(port_colon, end - port_colon);
      end = port_colon;
    }
  }
  if (end == text.size() || text[end] == '?') text = text.substr(0, end) + "/" + text.substr(end);
  return text;
}

}  // namespace

void AppendPercentEncoded(unsigned char byte, std::string* out) {
  constexpr char kHex[] = "0123456789ABCDEF";
  *out += '%';
  *out += kHex[byte >> 4];
  *out += kHex[byte & 0xF];
}

std::string WithUnfitBytesEscaped(std::string_view url) {
  std::string out;
  out.reserve(url.size());
  for (const char c : url) {
    if (IsUnfit(static_cast<unsigned char>(c))) {
      AppendPercentEncoded(static_cast<unsigned char>(c), &out);
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> UrlKey(std::string_view url) {
  const std::string cleaned = CleanedAndEscaped(url);
  Uri uri;
  if (!uri.Parse(cleaned) || !uri.IsAbsolute()) return std::nullopt;
  std::optional<std::string> text = uri.NormalisedText();
  if (!text) return std::nullopt;
  return WithoutFragmentOrDefaultPort(std::move(*text));
}

std::optional<ResolvedUrl> ResolveReference(std::string_view base, std::string_view reference) {
  const std::string cleaned_base = CleanedAndEscaped(base);
  const std::string cleaned_reference = CleanedAndEscaped(reference);
  Uri base_uri;
  Uri reference_uri;
  if (!base_uri.Parse(cleaned_base) || !base_uri.IsAbsolute() ||
      !reference_uri.Parse(cleaned_reference)) {
    return std::nullopt;
  }
  Uri absolute;
  if (uriAddBaseUriExA(absolute.get(), reference_uri.get(), base_uri.get(),
                       URI_RESOLVE_IDENTICAL_SCHEME_COMPAT) != URI_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::string> text = absolute.NormalisedText();
  if (!text) return std::nullopt;
  ResolvedUrl resolved;
  const size_t hash = cleaned_reference.find('#');
  if (hash != std::string::npos) resolved.fragment = cleaned_reference.substr(hash);
  resolved.same_document = hash == 0 || cleaned_reference.empty();
  resolved.key = WithoutFragmentOrDefaultPort(std::move(*text));
  return resolved;
}

}  // namespace zevro::exporter
