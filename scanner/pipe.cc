/*
 * Sends each buffer round a loop: the writer fills current_, full_ queues it, the consumer empties
 * it and free_ takes it back. One mutex guards both lists and finished_, and one condition
 * variable serves both directions, so each wait checks its own predicate. Without a thread, HandOn
 * consumes in place and reuses current_.
 */
#include "scanner/pipe.h"

#include <system_error>

namespace zevro {

Pipe::Pipe(std::function<void(std::string_view records)> consume)
    : consume_(std::move(consume)), buffers_(kBuffers) {
  for (std::string& buffer : buffers_) free_.push_back(&buffer);
  current_ = free_.back();
  free_.pop_back();
}

Pipe::~Pipe() { Finish(); }

void Pipe::StartThread() {
  if (threaded_) return;
  HandOn();
  for (std::string& buffer : buffers_) buffer.reserve(kBufferSize + (kBufferSize >> 2));
  try {
    thread_ = std::thread([this] { Consume(); });
  } catch (const std::system_error&) {
    return;  // no thread to be had: the records go on being consumed at once
  }
  threaded_ = true;
}

void Pipe::HandOn() {
  if (current_->empty()) return;
  if (!threaded_) {
    consume_(*current_);
    current_->clear();
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  full_.push_back(current_);
  changed_.notify_all();
  changed_.wait(lock, [this] { return !free_.empty(); });
  current_ = free_.back();
  free_.pop_back();
}

void Pipe::Consume() {
  for (;;) {
    std::string* buffer = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return !full_.empty() || finished_; });
      // finished_ counts only once full_ is empty, so buffers still queued are consumed before the
      // thread ends.
      if (full_.empty()) return;
      buffer = full_.front();
      full_.pop_front();
    }
    consume_(*buffer);
    buffer->clear();
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(buffer);
    changed_.notify_all();
  }
}

void Pipe::Finish() {
  if (!threaded_) {
    HandOn();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!current_->empty()) {
      full_.push_back(current_);
      current_ = nullptr;
    }
    finished_ = true;
    changed_.notify_all();
  }
  thread_.join();
  threaded_ = false;
  finished_ = false;
  // After the join the consumer has returned its buffers to free_, so one can be taken without
  // waiting.
  if (current_ == nullptr) {
    current_ = free_.back();
    free_.pop_back();
  }
}

}  // namespace zevro
