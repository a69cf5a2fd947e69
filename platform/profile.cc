#include "platform/profile.h"

#include <climits>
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

std::string_view ValueOf(std::string_view line) { return Trim(line.substr(line.find('=') + 1)); }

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

std::optional<std::string> ProfileLookup(std::string_view text, std::string_view section,
                                         std::string_view key) {
  bool in_section = false;
  bool seen_section = false;
  for (const Line& line : SplitLines(text)) {
    if (auto name = SectionName(line.text)) {
      // Only the first section of that name counts.
      if (in_section) return std::nullopt;
      in_section = !seen_section && EqualIgnoringAsciiCase(*name, Trim(section));
      seen_section = seen_section || in_section;
      continue;
    }
    if (!in_section) continue;
    auto k = KeyOf(line.text);
    if (k && EqualIgnoringAsciiCase(*k, Trim(key))) return std::string(ValueOf(line.text));
  }
  return std::nullopt;
}

std::string ProfileUpdate(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view value) {
  std::string new_line = std::string(key) + "=" + std::string(value);
  std::vector<Line> lines = SplitLines(text);
  bool in_section = false;
  std::optional<size_t> section_found;  // index of the header line
  size_t insert_after = 0;              // end offset of the section's last non-blank line
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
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

std::string GetPrivateProfileString(Env& env, std::string_view section, std::string_view key,
                                    std::string_view default_value, const std::string& path) {
  std::optional<std::string> text = env.ReadWholeFile(path, kMaxProfileBytes);
  if (!text) return std::string(UpToZeroByte(default_value));
  std::optional<std::string> value = ProfileLookup(*text, section, key);
  return std::string(UpToZeroByte(value ? std::string_view(*value) : default_value));
}

int GetPrivateProfileInt(Env& env, std::string_view section, std::string_view key,
                         int default_value, const std::string& path) {
  std::optional<std::string> text = env.ReadWholeFile(path, kMaxProfileBytes);
  if (!text) return default_value;
  std::optional<std::string> value = ProfileLookup(*text, section, key);
  return value ? ProfileInteger(*value) : default_value;
}

bool WritePrivateProfileString(Env& env, std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path) {
  std::optional<std::string> text = env.ReadWholeFile(path, kMaxProfileBytes);
  if (!text) {
    // A file that exists but cannot be read is not replaced by a new one.
    if (env.EntryExists(path)) return false;
    text.emplace();
  }
  return env.ReplaceFile(path, ProfileUpdate(*text, section, key, UpToZeroByte(value)));
}

}  // namespace zevro
