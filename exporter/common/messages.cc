/*
 * Fills in printf formats into strings of the exact length, measuring first and writing second,
 * and prints them as program messages.
 */
#include "exporter/common/messages.h"

#include <cstdarg>

namespace zevro::exporter {
namespace {

std::string FormattedList(const char* format, va_list args) {
  va_list again;
  // Measuring uses up `args`, so the second pass needs its own copy.
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  std::string text;
  // A failed format (negative size) yields an empty text, like an empty result.
  if (size > 0) {
    // One byte more for the terminating NUL, cut off again below.
    text.resize(static_cast<size_t>(size) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(size));
  }
  va_end(again);
  return text;
}

}  // namespace

std::string Formatted(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormattedList(format, args);
  va_end(args);
  return text;
}

void PrintMessage(std::FILE* err, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string line = std::string(kProgramName) + ": " + FormattedList(format, args) + "\n";
  va_end(args);
  std::fputs(line.c_str(), err);
}

}  // namespace zevro::exporter
