/*
 * Builds the HTTP/1.0 response and request heads of a cache record as text with CRLF line ends.
 * Values of the record pass HeaderValue before they become fields, and the address is escaped
 * before it is split into host and target. A value that cleaning leaves empty gives no
 * Content-Type or Content-Encoding line.
 */
#include "exporter/warc/http_head.h"

#include <chrono>
#include <cstdio>
#include <string_view>

#include "exporter/common/url_resolver.h"
#include "platform/ascii_case.h"

namespace zevro::exporter {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

void AppendField(std::string_view name, std::string_view value, std::string* head) {
  head->append(name);
  head->append(": ");
  head->append(value);
  head->append(kLineEnd);
}

bool IsTokenChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

std::string HeaderValue(std::string_view value) {
  std::string out;
  for (const char c : value) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // Tabs are dropped too, since they lie below 0x20; bytes from 0x80 up stay as they are.
    if (byte >= 0x20 && byte != 0x7F) out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  while (!out.empty() && out.front() == ' ') out.erase(0, 1);
  return out;
}

std::string HttpDate(int32_t seconds) {
  using namespace std::chrono;
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const sys_seconds time{std::chrono::seconds{seconds}};
  // floor, not a cast that cuts toward zero, keeps the clock positive before 1970: -1 gives 31 Dec
  // 1969 and 23:59:59.
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss<std::chrono::seconds> clock{time - day};
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT",
                kDays[weekday{day}.c_encoding()], static_cast<unsigned>(date.day()),
                kMonths[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.year()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

std::string ResponseHead(const cacheindex::CacheRecord& record, uint64_t file_size) {
  std::string head = "HTTP/1.0 200 OK";
  head += kLineEnd;
  if (record.content_type) {
    std::string type = HeaderValue(*record.content_type);
    // Lowered only for the search, so that a type with "Charset=" keeps its own charset and its
    // spelling.
    if (record.charset && AsciiLowered(type).find("charset=") == std::string::npos) {
      const std::string charset = HeaderValue(*record.charset);
      if (!charset.empty()) type += "; charset=" + charset;
    }
    if (!type.empty()) AppendField("Content-Type", type, &head);
  }
  if (record.content_encoding) {
    const std::string encoding = HeaderValue(*record.content_encoding);
    if (!encoding.empty()) AppendField("Content-Encoding", encoding, &head);
  }
  AppendField("Content-Length", std::to_string(file_size), &head);
  if (record.last_modified != 0)
    AppendField("Last-Modified", HttpDate(record.last_modified), &head);
  head += kLineEnd;
  return head;
}

std::string RequestHead(const cacheindex::CacheRecord& record) {
  const std::string url = WithUnfitBytesEscaped(record.url);
  std::string target = url;
  std::string host;
  const size_t separator = url.find("://");
  if (separator != std::string::npos) {
    const size_t path = url.find_first_of("/?#", separator + 3);
    host = url.substr(separator + 3, path == std::string::npos ? path : path - separator - 3);
    target = path == std::string::npos ? "/" : url.substr(path);
    if (target.front() != '/') target = "/" + target;
    const size_t hash = target.find('#');
    if (hash != std::string::npos) target.resize(hash);
  }
  std::string head = "POST " + target + " HTTP/1.0";
  head += kLineEnd;
  if (!host.empty()) AppendField("Host", host, &head);
  std::string_view stored = record.post_headers ? std::string_view(*record.post_headers) : "";
  while (!stored.empty()) {
    // Either character ends a line. CR LF therefore gives an empty line between two fields, which
    // has no colon and is skipped below.
    const size_t end = stored.find_first_of("\r\n");
    const std::string_view line = stored.substr(0, end);
    stored.remove_prefix(end == std::string_view::npos ? stored.size() : end + 1);
    const size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    bool token = true;
    for (const char c : name) token &= IsTokenChar(c);
    // A name with a space or another character outside HTTP's token set would make a malformed
    // field, so its line is left out whole.
    if (!token || EqualIgnoringAsciiCase(name, "Content-Length")) continue;
    AppendField(name, HeaderValue(line.substr(colon + 1)), &head);
  }
  head += kLineEnd;
  return head;
}

}  // namespace zevro::exporter
