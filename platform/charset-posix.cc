#include "platform/charset.h"

#include <errno.h>
#include <iconv.h>

#include <utility>

#include "platform/ansi.h"

namespace zevro {
namespace {

constexpr size_t kMaxNameBytes = 40;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool PlainName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes) return false;
  for (const char c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == ':';
    if (!plain) return false;
  }
  return true;
}

class Converter {
 public:
  explicit Converter(const std::string& from) : cd_(::iconv_open("UTF-8", from.c_str())) {}
  ~Converter() {
    if (ok()) ::iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// `text` with each byte that begins no well-formed character (RFC 3629)
// made U+FFFD. The C library's converter for UTF-8 itself passes on forms
// of five and six bytes and values beyond U+10FFFF as they stand.
std::string WellFormed(std::string text) {
  size_t at = 0;
  while (at < text.size() && NextCodePoint(text, &at)) {
  }
  if (at == text.size()) return text;
  std::string out(text, 0, at);
  while (at < text.size()) {
    const size_t start = at;
    if (NextCodePoint(text, &at)) {
      out.append(text, start, at - start);
    } else {
      out.append(kReplacement);
      ++at;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> CharsetToUtf8(std::string_view bytes, std::string_view charset) {
  if (!PlainName(charset)) return std::nullopt;
  const Converter converter{std::string(charset)};
  if (!converter.ok()) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2 + 16);
  char room[4096];
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  while (in_left > 0) {
    char* at = room;
    size_t room_left = sizeof room;
    const size_t done = ::iconv(converter.get(), &in, &in_left, &at, &room_left);
    out.append(room, static_cast<size_t>(at - room));
    if (done != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: no character starts here, or the text ends inside
    // one.
    out.append(kReplacement);
    ++in;
    --in_left;
    ::iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
  }
  // The end of a stateful set (a shift back) may still write bytes.
  char* at = room;
  size_t room_left = sizeof room;
  ::iconv(converter.get(), nullptr, nullptr, &at, &room_left);
  out.append(room, static_cast<size_t>(at - room));
  return WellFormed(std::move(out));
}

}  // namespace zevro
