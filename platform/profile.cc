#include "platform/profile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ascii_case.h"

namespace zevro {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kLineEnd = "\r\n";

std::string_view Trim(std::string_view s) {
  size_t begin = s.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  size_t end = s.find_last_not_of(kBlanks);
  return s.substr(begin, end - begin + 1);
}

// One line of the file: its text without the line end, and where the whole
// line (end included) lies in the file.
struct Line {
  std::string_view text;
  size_t begin = 0;
  size_t end = 0;  // just past the line end
};

// A line that reading skips: longer than one line may be.
bool Skipped(std::string_view line) { return line.size() > kMaxProfileLineBytes; }

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
    size_t stop = nl == std::string_view::npos ? text.size() : nl;
    if (stop > pos && text[stop - 1] == '\r') --stop;
    lines.push_back({text.substr(pos, stop - pos), pos, next});
    pos = next;
  }
  return lines;
}

// The name of a section header line "[name]", or nullopt for other lines.
std::optional<std::string_view> SectionName(std::string_view line) {
  std::string_view t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  size_t close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(t.substr(1, close - 1));
}

// The key of a "key=value" line, or nullopt for lines without '=' and
// comments.
std::optional<std::string_view> KeyOf(std::string_view line) {
  std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';') return std::nullopt;
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Trim(t.substr(0, eq));
}

// A text as the platform's string functions read it: up to its first zero
// byte. A value read or written ends there, so that no caller can hand the
// file system a path whose tail it would never see.
std::string_view UpToZeroByte(std::string_view text) { return text.substr(0, text.find('\0')); }

// True when `value` is enclosed in a pair of double or of single quotes,
// which the platform discards when it reads the value.
bool Quoted(std::string_view value) {
  return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
         value.back() == value.front();
}

std::string_view ValueOf(std::string_view line) {
  std::string_view value = Trim(line.substr(line.find('=') + 1));
  if (Quoted(value)) value = value.substr(1, value.size() - 2);
  return value;
}

// The text of `value` in a line: as it is, or enclosed in double quotes
// when reading would change it otherwise (blanks at its edges, which are
// trimmed, or quotes around it, which are discarded), so that a path whose
// name ends in a blank reads back as itself, not as its twin without one.
std::string WrittenValue(std::string_view value) {
  if (value != Trim(value) || Quoted(value)) return "\"" + std::string(value) + "\"";
  return std::string(value);
}

// Ends the last line of `text` when it has no line end yet; a lone CR gets
// its LF.
void EndLastLine(std::string* text) {
  if (text->empty() || text->back() == '\n') return;
  if (text->back() == '\r') {
    text->push_back('\n');
  } else {
    text->append(kLineEnd);
  }
}

}  // namespace

namespace {

// The search for one key, line by line: the first section of the name, and
// in it the first line of the key.
class KeySearch {
 public:
  KeySearch(std::string_view section, std::string_view key)
      : section_(Trim(section)), key_(Trim(key)) {}

  // Looks at the next line (without its line end); true once the search is
  // over: the key is found, or its section has ended.
  bool Take(std::string_view line) {
    if (Skipped(line)) return false;
    if (auto name = SectionName(line)) {
      // Only the first section of that name counts.
      if (in_section_) return true;
      in_section_ = EqualIgnoringAsciiCase(*name, section_);
      return false;
    }
    if (!in_section_) return false;
    auto k = KeyOf(line);
    if (!k || !EqualIgnoringAsciiCase(*k, key_)) return false;
    value_ = std::string(ValueOf(line));
    return true;
  }

  std::optional<std::string>& value() { return value_; }

 private:
  std::string_view section_;
  std::string_view key_;
  bool in_section_ = false;
  std::optional<std::string> value_;
};

}  // namespace

std::optional<std::string> ProfileLookup(std::string_view text, std::string_view section,
                                         std::string_view key) {
  KeySearch search(section, key);
  for (const Line& line : SplitLines(text)) {
    if (search.Take(line.text)) break;
  }
  return std::move(search.value());
}

std::optional<std::string> ProfileLookup(ReadableFile& file, std::string_view section,
                                         std::string_view key, size_t chunk_size) {
  KeySearch search(section, key);
  std::string chunk(std::max<size_t>(chunk_size, 1), '\0');
  // The line read so far, without its LF; once it is longer than a line
  // may be (a CR that ends it aside), the rest of it is passed over.
  std::string line;
  bool skipping = false;
  auto end_line = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool over = !skipping && search.Take(line);
    line.clear();
    skipping = false;
    return over;
  };
  uint64_t offset = 0;
  for (;;) {
    const int64_t n = file.ReadAt(offset, chunk.data(), chunk.size());
    if (n <= 0) break;
    offset += static_cast<uint64_t>(n);
    std::string_view rest(chunk.data(), static_cast<size_t>(n));
    while (!rest.empty()) {
      const size_t nl = rest.find('\n');
      const std::string_view piece = rest.substr(0, nl);
      if (!skipping) {
        if (line.size() + piece.size() > kMaxProfileLineBytes + 1) {
          skipping = true;
          line.clear();
        } else {
          line.append(piece);
        }
      }
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
      if (end_line()) return std::move(search.value());
    }
  }
  // A last line without a line end.
  if (!line.empty() || skipping) end_line();
  return std::move(search.value());
}

std::string ProfileUpdate(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view value) {
  std::string new_line = std::string(key) + "=" + WrittenValue(value);
  std::vector<Line> lines = SplitLines(text);
  bool in_section = false;
  std::optional<size_t> section_found;  // index of the header line
  size_t insert_after = 0;              // end offset of the section's last non-blank line
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    // Kept as it is, and the place after it is a place to add the key.
    if (Skipped(line.text)) {
      if (in_section) insert_after = line.end;
      continue;
    }
    if (auto name = SectionName(line.text)) {
      if (in_section) break;
      in_section = !section_found && EqualIgnoringAsciiCase(*name, Trim(section));
      if (in_section) {
        section_found = i;
        insert_after = line.end;
      }
      continue;
    }
    if (!in_section) continue;
    auto k = KeyOf(line.text);
    if (k && EqualIgnoringAsciiCase(*k, Trim(key))) {
      // Replace this line in place, keeping its own line end.
      std::string_view old_end = std::string_view(text).substr(
          line.begin + line.text.size(), line.end - line.begin - line.text.size());
      return std::string(text.substr(0, line.begin)) + new_line +
             std::string(old_end.empty() ? kLineEnd : old_end) + std::string(text.substr(line.end));
    }
    if (!Trim(line.text).empty()) insert_after = line.end;
  }
  std::string result;
  if (section_found) {
    result = std::string(text.substr(0, insert_after));
    EndLastLine(&result);
    result += new_line;
    result += kLineEnd;
    result += text.substr(insert_after);
    return result;
  }
  result = std::string(text);
  EndLastLine(&result);
  if (!result.empty()) result += kLineEnd;  // a blank line between sections
  // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict for
  // "[" + std::string(section) (a known fault of its string inlining).
  result += '[';
  result += section;
  result += ']';
  result += kLineEnd;
  result += new_line;
  result += kLineEnd;
  return result;
}

int ProfileInteger(std::string_view value) {
  value = Trim(value);
  long long result = 0;
  for (char c : value) {
    if (c < '0' || c > '9') break;
    result = result * 10 + (c - '0');
    if (result > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(result);
}

namespace {

// The value of `key` in `section` of the file at `path`, or nullopt when the
// file (an existing regular file, read only), its section or the key is
// missing.
std::optional<std::string> FileLookup(Env& env, std::string_view section, std::string_view key,
                                      const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::unique_ptr<ReadableFile> file = env.Open(path, OpenMode::kReadOnly);
  if (file == nullptr) return std::nullopt;
  return ProfileLookup(*file, section, key);
}

}  // namespace

std::string GetPrivateProfileString(Env& env, std::string_view section, std::string_view key,
                                    std::string_view default_value, const std::string& path) {
  std::optional<std::string> value = FileLookup(env, section, key, path);
  return std::string(UpToZeroByte(value ? std::string_view(*value) : default_value));
}

int GetPrivateProfileInt(Env& env, std::string_view section, std::string_view key,
                         int default_value, const std::string& path) {
  std::optional<std::string> value = FileLookup(env, section, key, path);
  return value ? ProfileInteger(*value) : default_value;
}

bool WritePrivateProfileString(Env& env, std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path) {
  value = UpToZeroByte(value);
  // One line cannot hold a line break: it would end the value there and
  // add the rest to the file as lines of their own.
  if (value.find_first_of(kLineEnd) != std::string_view::npos) return false;
  std::optional<std::string> text = env.ReadWholeFile(path, kMaxProfileRewriteBytes);
  if (!text) {
    // A file that exists but cannot be read (or is too large to rewrite) is
    // not replaced by a new one.
    if (env.EntryExists(path)) return false;
    text.emplace();
  }
  return env.ReplaceFile(path, ProfileUpdate(*text, section, key, value));
}

}  // namespace zevro
