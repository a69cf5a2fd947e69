// An Env that passes every call to another Env and makes one file operation
// fail: the k-th of all, or the n-th of those logged alike. The operations
// counted are opens and creates, reads, appended records and closes of
// written files; a run with no fault tells how many there are, so that a
// test can fail each one in turn. A read that fails leaves its file
// unreadable from the read's offset on, as a bad place on a disk does: a
// later read that would return those bytes fails too. Safe to use from
// several threads.
#ifndef ZEVRO_TESTS_SUPPORT_FAULT_ENV_H_
#define ZEVRO_TESTS_SUPPORT_FAULT_ENV_H_

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/env.h"

namespace zevro {

// When the failure of an appended record comes to light, as with a file
// that buffers its records.
enum class Discovery {
  kAtWrite,  // the Append of the failing record fails
  kAtFlush,  // that Append succeeds; the next call on the file fails
  kAtClose,  // every later Append succeeds; Flush or Close fails
};

class FaultEnv : public Env {
 public:
  explicit FaultEnv(Env& base) : base_(base) {}

  // Operation number `k` (1-based) fails; 0 fails none.
  void FailOperation(int k) { fail_at_ = k; }
  // The `n`-th (1-based) operation logged as `entry` fails.
  void FailNth(const std::string& entry, int n) {
    fail_entry_ = entry;
    fail_nth_ = n;
  }
  void set_discovery(Discovery discovery) { discovery_ = discovery; }
  Discovery discovery() const { return discovery_; }
  // Called with the log entry of every counted operation before it is done.
  void set_hook(std::function<void(const std::string& entry)> hook) { hook_ = std::move(hook); }

  int operations() const { return count_; }
  // The 0-based offset of the last read of a file opened for reading.
  uint64_t last_read_offset() const { return last_read_offset_; }
  // A read at `offset` of the file `path`, before it is done: true when it
  // is to fail. Counts it as Tick does.
  bool TickRead(const std::string& path, uint64_t offset);
  // "open PATH", "read PATH", "write PATH", "close PATH", in order.
  const std::vector<std::string>& log() const { return log_; }
  // The operation that failed, or empty.
  const std::string& failed() const { return failed_; }

  // True when this operation is to fail; counts it.
  bool Tick(const char* kind, const std::string& path);

  std::unique_ptr<ReadableFile> Open(const std::string& path, OpenMode mode, Links links) override;
  std::unique_ptr<ReadableFile> OpenWithError(const std::string& path, OpenMode mode, Links links,
                                              OpenError* error) override;
  std::unique_ptr<WritableFile> Create(const std::string& path) override;
  // Counted and logged as an open ("open PATH").
  bool CreateProbe(const std::string& path) override;
  bool EntryExists(const std::string& path) override { return base_.EntryExists(path); }
  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override {
    return base_.ListDirectory(path);
  }
  // Deletes are logged ("delete PATH") but not counted and never fail.
  bool Delete(const std::string& path) override;
  std::optional<std::string> ReadWholeFile(const std::string& path, size_t max_bytes) override;
  bool ReplaceFile(const std::string& path, std::string_view contents) override;
  std::optional<int64_t> ModificationTime(const std::string& path) override {
    return base_.ModificationTime(path);
  }
  LocalDate Today() override { return base_.Today(); }

 private:
  Env& base_;
  int fail_at_ = 0;
  std::string fail_entry_;
  int fail_nth_ = 0;
  int nth_seen_ = 0;
  Discovery discovery_ = Discovery::kAtWrite;
  std::function<void(const std::string&)> hook_;
  std::mutex mutex_;
  int count_ = 0;
  uint64_t last_read_offset_ = 0;
  std::vector<std::string> log_;
  std::string failed_;
};

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_FAULT_ENV_H_
