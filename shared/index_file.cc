#include "shared/index_file.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace zevro {

void AppendIndexLine(uint64_t position, std::string_view local_name, std::string* out) {
  char digits[24];  // holds any 64-bit number
  const size_t count =
      static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, position).ptr - digits);
  // Sized once and filled in place: the scanner writes a line per URL.
  const size_t start = out->size();
  out->resize(start + count + 1 + local_name.size() + 2);
  char* p = out->data() + start;
  std::memcpy(p, digits, count);
  p += count;
  *p++ = ' ';
  // A line end inside a name would end its line early.
  for (const char c : local_name) *p++ = c == '\r' || c == '\n' ? '?' : c;
  p[0] = '\r';
  p[1] = '\n';
}

std::string FormatIndexLine(uint64_t position, std::string_view local_name) {
  std::string line;
  AppendIndexLine(position, local_name, &line);
  return line;
}

int32_t ParseIndexNumber(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return 0;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // Checked at each digit, so `value` cannot overflow. The extra 1 admits -2147483648; an
    // unsigned 2147483648 is turned to 0 below.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return 0;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(value);
}

IndexLine ParseIndexLine(std::string_view line) {
  IndexLine result;
  size_t space = line.find(' ');
  if (space == std::string_view::npos) {
    result.local_name = line;
    return result;
  }
  result.number = ParseIndexNumber(line.substr(0, space));
  result.local_name = line.substr(space + 1);
  return result;
}

bool IndexFileReader::Next(ShortString* line) {
  if (pos_ >= text_.size()) return false;
  // Only a CR ends a line, and the last line may lack one: "a\r\nb" gives "a", then "b".
  size_t end = text_.find('\r', pos_);
  if (end == std::string_view::npos) end = text_.size();
  *line = text_.substr(pos_, end - pos_);
  pos_ = end;
  if (pos_ < text_.size()) ++pos_;  // the CR
  if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  return true;
}

}  // namespace zevro
