// Names of the system (settings sections and keys, file names, templates,
// icons, window classes) are compared without regard to the case of ASCII
// letters, and only of those: bytes above 0x7F are never changed.
#ifndef ZEVRO_PLATFORM_ASCII_CASE_H_
#define ZEVRO_PLATFORM_ASCII_CASE_H_

#include <string>
#include <string_view>

namespace zevro {

inline unsigned char AsciiUpper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

inline unsigned char AsciiLower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

inline bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(static_cast<unsigned char>(a[i])) !=
        AsciiLower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// `name` with its ASCII letters in lower case.
inline std::string AsciiLowered(std::string_view name) {
  std::string lowered(name);
  for (char& c : lowered) c = static_cast<char>(AsciiLower(static_cast<unsigned char>(c)));
  return lowered;
}

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_ASCII_CASE_H_
