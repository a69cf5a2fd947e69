// A byte string of at most 255 characters. Every assignment and
// concatenation keeps the first 255 characters and drops the rest, so that
// texts taken from the cache behave the same however long they are.
#ifndef ZEVRO_SHARED_SHORT_STRING_H_
#define ZEVRO_SHARED_SHORT_STRING_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace zevro {

class ShortString {
 public:
  static constexpr size_t kMaxLength = 255;

  ShortString() = default;
  ShortString(std::string_view text) { Assign(text); }  // NOLINT: implicit on purpose
  ShortString(const char* text) : ShortString(std::string_view(text)) {}         // NOLINT
  ShortString(const std::string& text) : ShortString(std::string_view(text)) {}  // NOLINT

  ShortString& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  ShortString& operator=(const std::string& text) { return *this = std::string_view(text); }
  ShortString& operator=(const char* text) { return *this = std::string_view(text); }
  ShortString& operator+=(std::string_view text) {
    text_.append(text.substr(0, kMaxLength - text_.size()));
    return *this;
  }
  friend ShortString operator+(ShortString left, std::string_view right) {
    left += right;
    return left;
  }

  void Assign(std::string_view text) { text_.assign(text.substr(0, kMaxLength)); }
  void clear() { text_.clear(); }

  std::string_view view() const { return text_; }
  const std::string& str() const { return text_; }
  operator std::string_view() const { return text_; }  // NOLINT
  size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  // 0-based; the caller keeps i < size().
  unsigned char at(size_t i) const { return static_cast<unsigned char>(text_[i]); }
  // The last character, 0 for the empty text.
  unsigned char back() const { return empty() ? 0 : at(size() - 1); }

  friend bool operator==(const ShortString& a, const ShortString& b) = default;

 private:
  std::string text_;
};

}  // namespace zevro

#endif  // ZEVRO_SHARED_SHORT_STRING_H_
