// Hands records written by one thread to a consumer, in the order written,
// in whole buffers. At first every record is consumed at once, in the
// writer's thread; after StartThread the consumer runs in a thread of its
// own, which gets each buffer when it is full. A fixed number of buffers is
// used, so the writer waits while the consumer is that far behind and memory
// does not grow with the amount of records.
#ifndef ZEVRO_SCANNER_PIPE_H_
#define ZEVRO_SCANNER_PIPE_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zevro {

class Pipe {
 public:
  // Buffers handed on in the consumer's thread, and the size at which one
  // counts as full.
  static constexpr size_t kBuffers = 4;
  static constexpr size_t kBufferSize = 256 << 10;

  // `consume` gets the bytes of one or more whole records at a time.
  explicit Pipe(std::function<void(std::string_view records)> consume);
  ~Pipe();  // Finish()
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  // Where the next record is appended.
  std::string& buffer() { return *current_; }
  // Ends a record appended to buffer().
  void EndRecord() {
    if (!threaded_ || current_->size() >= kBufferSize) HandOn();
  }

  // From now on the consumer runs in a thread of its own.
  void StartThread();
  // Hands on what is left and waits until the consumer has had everything.
  void Finish();

 private:
  void HandOn();
  void Consume();

  std::function<void(std::string_view)> consume_;
  std::vector<std::string> buffers_;
  std::string* current_;
  bool threaded_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string*> full_;  // in the order written
  std::vector<std::string*> free_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace zevro

#endif  // ZEVRO_SCANNER_PIPE_H_
