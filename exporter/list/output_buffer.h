// Bytes gathered for the output, appended without a call per byte.
#ifndef ZEVRO_EXPORTER_LIST_OUTPUT_BUFFER_H_
#define ZEVRO_EXPORTER_LIST_OUTPUT_BUFFER_H_

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace zevro::exporter {

class OutputBuffer {
 public:
  void Append(std::string_view bytes) {
    if (bytes.empty()) return;
    Grow(bytes.size());
    std::memcpy(data_.get() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  void Append(char byte) {
    Grow(1);
    data_[size_++] = byte;
  }
  // Room for up to `most` bytes at the end, to be written in place; the
  // bytes written become the buffer's with Commit. Any other call in
  // between makes the pointer invalid.
  char* AppendRoom(size_t most) {
    Grow(most);
    return data_.get() + size_;
  }
  // Keeps the bytes written at AppendRoom's pointer up to `end`.
  void Commit(const char* end) { size_ = static_cast<size_t>(end - data_.get()); }
  // Room for `total` bytes in all, taken now.
  void Reserve(size_t total) {
    if (total > size_) Grow(total - size_);
  }
  std::string_view view() const { return std::string_view(data_.get(), size_); }
  size_t size() const { return size_; }
  void Clear() { size_ = 0; }

 private:
  // Room for `more` bytes after the end.
  void Grow(size_t more) {
    if (size_ + more <= capacity_) return;
    size_t capacity = capacity_ == 0 ? 4096 : capacity_;
    while (capacity < size_ + more) capacity *= 2;
    auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_LIST_OUTPUT_BUFFER_H_
