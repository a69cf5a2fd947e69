// A file held in a string, for tests and fuzzing: counts its reads and can
// be told to fail them, all or those that would return bytes from an offset
// on (as a bad place on a disk).
#ifndef ZEVRO_TESTS_SUPPORT_STRING_FILE_H_
#define ZEVRO_TESTS_SUPPORT_STRING_FILE_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/env.h"

namespace zevro {

class StringFile final : public ReadableFile {
 public:
  explicit StringFile(std::string content) : content_(std::move(content)) {}
  int64_t ReadAt(uint64_t offset, void* buf, size_t n) override {
    ++reads_;
    if (fail_) return -1;
    if (offset >= content_.size()) return 0;
    const size_t count = std::min(n, content_.size() - static_cast<size_t>(offset));
    if (offset + count > unreadable_from_) return -1;
    std::memcpy(buf, content_.data() + offset, count);
    return static_cast<int64_t>(count);
  }
  int reads() const { return reads_; }
  void set_fail(bool fail) { fail_ = fail; }
  void set_unreadable_from(uint64_t offset) { unreadable_from_ = offset; }

 private:
  std::string content_;
  int reads_ = 0;
  bool fail_ = false;
  uint64_t unreadable_from_ = UINT64_MAX;
};

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_STRING_FILE_H_
