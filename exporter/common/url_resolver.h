// Addresses of cached pages and of the links in them, resolved and compared
// as URIs (RFC 3986, by uriparser), with the leniency of the browsers that
// wrote these caches:
//   - leading and trailing spaces and control characters are dropped, and
//     tabs, CR and LF inside are removed;
//   - bytes that a URI cannot hold (controls, space, bytes from 0x7F, and
//     " < > \ ^ ` { | } [ ]), a '%' not followed by two hex digits and
//     every '#' after the first are percent-encoded;
//   - "http:page.htm" with the base's own scheme is a relative reference.
// A resolved address is normalised (scheme and host in lower case, dot
// segments removed, percent-encoding of unreserved characters decoded, the
// scheme's default port dropped, an empty path after a host made "/") and
// its fragment taken off, so that equal addresses have equal texts.
#ifndef ZEVRO_EXPORTER_COMMON_URL_RESOLVER_H_
#define ZEVRO_EXPORTER_COMMON_URL_RESOLVER_H_

#include <optional>
#include <string>
#include <string_view>

namespace zevro::exporter {

// Appends `byte` percent-encoded: '%' and two upper-case hex digits.
void AppendPercentEncoded(unsigned char byte, std::string* out);

// `url` with every byte that a URI cannot hold (controls, space, bytes from
// 0x7F, and " < > \ ^ ` { | } [ ]) percent-encoded, and nothing else
// changed: the address as a browser sends it.
std::string WithUnfitBytesEscaped(std::string_view url);

// The normalised form of an absolute address, or nullopt when it is no
// absolute URI even after the cleaning and escaping above.
std::optional<std::string> UrlKey(std::string_view url);

struct ResolvedUrl {
  std::string key;       // the normalised absolute address, without fragment
  std::string fragment;  // "#..." as written (cleaned and escaped), or empty
  // The reference, cleaned, is empty or only a fragment: it names the
  // document it stands in (RFC 3986, section 4.4), whatever `key` is.
  bool same_document = false;
};

// `reference` (an attribute's value) resolved against the absolute address
// `base`; nullopt when either cannot be read as a URI.
std::optional<ResolvedUrl> ResolveReference(std::string_view base, std::string_view reference);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_URL_RESOLVER_H_
