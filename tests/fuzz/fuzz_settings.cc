// Any bytes as "zevro.ini": reading every key, from the text and from a file
// in small chunks alike, and a write followed by a read. The bytes up to the
// first zero are the file; the next byte picks a key and the rest is the
// value to write.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/profile.h"
#include "shared/settings.h"
#include "tests/support/string_file.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
  }
}

std::string Trimmed(std::string s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zevro;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t zero = input.find('\0');
  const std::string text = input.substr(0, zero);
  const std::string_view keys[] = {kCacheDirectoryKey, kResultDirectoryKey, kBrowserPathKey,
                                   kShowTypeKey,       kExtractTitleKey,    kShowLocalNameKey};
  for (std::string_view key : keys) {
    auto value = ProfileLookup(text, kSettingsSection, key);
    if (value) ProfileInteger(*value);
    StringFile file(text);
    Check(ProfileLookup(file, kSettingsSection, key, 1 + text.size() % 5) == value,
          "a file reads as its text");
  }
  if (zero == std::string::npos || zero + 1 >= input.size()) return 0;

  std::string_view key = keys[static_cast<unsigned char>(input[zero + 1]) % 6];
  std::string value;
  for (char c : input.substr(zero + 2)) {
    if (c != '\r' && c != '\n' && c != '\0') value += c;
  }
  const std::string updated = ProfileUpdate(text, kSettingsSection, key, value);
  // A value that reading would change (blanks at its edges, enclosing
  // quotes) is written in double quotes.
  const bool quoted =
      Trimmed(value) != value ||
      (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]);
  // A line too long to read is skipped, also a written one.
  if (key.size() + 1 + value.size() + (quoted ? 2 : 0) <= kMaxProfileLineBytes) {
    Check(ProfileLookup(updated, kSettingsSection, key) == value, "a written key reads back whole");
  }
  for (std::string_view other : keys) {
    if (other == key) continue;
    Check(ProfileLookup(updated, kSettingsSection, other) ==
              ProfileLookup(text, kSettingsSection, other),
          "other keys keep their values");
    Check(ProfileLookup(updated, "Other", other) == ProfileLookup(text, "Other", other),
          "other sections keep their values");
  }
  // Every other line stays: only a line naming the key may change.
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(pos, end - pos);
    pos = end;
    bool names_key =
        ProfileLookup("[" + std::string(kSettingsSection) + "]\n" + line, kSettingsSection, key)
            .has_value();
    if (!names_key) {
      if (!line.empty() && line.back() == '\n') line.pop_back();
      Check(updated.find(line) != std::string::npos, "other lines are kept");
    }
  }
  return 0;
}
