#include "tests/support/fault_env.h"

#include <algorithm>
#include <cstdint>

namespace zevro {
namespace {

class FaultReadableFile final : public ReadableFile {
 public:
  FaultReadableFile(FaultEnv& env, std::string path, std::unique_ptr<ReadableFile> base)
      : env_(env), path_(std::move(path)), base_(std::move(base)) {}
  int64_t ReadAt(uint64_t offset, void* buf, size_t n) override {
    if (env_.TickRead(path_, offset)) unreadable_from_ = std::min(unreadable_from_, offset);
    const int64_t got = base_->ReadAt(offset, buf, n);
    if (got > 0 && offset + static_cast<uint64_t>(got) > unreadable_from_) return -1;
    return got;
  }

 private:
  FaultEnv& env_;
  std::string path_;
  std::unique_ptr<ReadableFile> base_;
  uint64_t unreadable_from_ = UINT64_MAX;
};

// A failed record and every record after it never reach the base file; when
// the failure is reported depends on the env's Discovery.
class FaultWritableFile final : public WritableFile {
 public:
  FaultWritableFile(FaultEnv& env, std::string path, std::unique_ptr<WritableFile> base)
      : env_(env), path_(std::move(path)), base_(std::move(base)) {}
  bool Append(std::string_view record) override {
    if (failed_) return false;
    // An earlier record was lost unseen. With kAtFlush this Append reports it; with kAtClose it
    // drops its own record too and still returns true, so that nothing is stored behind the gap.
    // Neither case is counted as an operation.
    if (latent_) {
      if (env_.discovery() == Discovery::kAtFlush) failed_ = true;
      return !failed_;
    }
    if (env_.Tick("write", path_)) {
      if (env_.discovery() == Discovery::kAtWrite) return Failed();
      latent_ = true;
      return true;
    }
    // A failure of the base file itself sticks just as an injected one does.
    return base_->Append(record) || Failed();
  }
  bool Flush() override {
    if (failed_ || latent_) return Failed();
    return base_->Flush() || Failed();
  }
  uint64_t StoredSize() override { return base_->StoredSize(); }
  bool CutBack(uint64_t size) override {
    // Set whatever CutBack returns: from here on Append and Flush are refused and Close returns
    // false.
    failed_ = true;
    return base_->CutBack(size);
  }
  bool Close() override {
    bool tick = env_.Tick("close", path_);
    // The base file is closed even when this close is the one to fail; only the result changes.
    bool ok = base_->Close();
    return ok && !tick && !failed_ && !latent_;
  }

 private:
  bool Failed() {
    failed_ = true;
    return false;
  }
  FaultEnv& env_;
  std::string path_;
  std::unique_ptr<WritableFile> base_;
  bool failed_ = false;
  bool latent_ = false;  // a record failed unseen
};

}  // namespace

bool FaultEnv::Tick(const char* kind, const std::string& path) {
  std::string entry = std::string(kind) + " " + path;
  // Called before the lock is taken, so a hook may itself use this env: the mutex is not recursive
  // and would otherwise block.
  if (hook_) hook_(entry);
  std::lock_guard<std::mutex> lock(mutex_);
  ++count_;
  log_.push_back(entry);
  bool fail = count_ == fail_at_;
  // With FailNth("read /a", 2) the first read of /a brings nth_seen_ to 1 and passes, the second
  // brings it to 2 and fails, and the third passes again.
  if (!fail_entry_.empty() && entry == fail_entry_) fail = fail || ++nth_seen_ == fail_nth_;
  if (!fail) return false;
  failed_ = entry;
  return true;
}

bool FaultEnv::TickRead(const std::string& path, uint64_t offset) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    last_read_offset_ = offset;
  }
  return Tick("read", path);
}

std::unique_ptr<ReadableFile> FaultEnv::Open(const std::string& path, OpenMode mode, Links links) {
  if (Tick("open", path)) return nullptr;
  auto file = base_.Open(path, mode, links);
  if (file == nullptr) return nullptr;
  return std::make_unique<FaultReadableFile>(*this, path, std::move(file));
}

std::unique_ptr<ReadableFile> FaultEnv::OpenWithError(const std::string& path, OpenMode mode,
                                                      Links links, OpenError* error) {
  *error = OpenError::kNoFile;
  // An injected failure reports the kNoFile set above, as the base Env is not asked.
  if (Tick("open", path)) return nullptr;
  auto file = base_.OpenWithError(path, mode, links, error);
  if (file == nullptr) return nullptr;
  return std::make_unique<FaultReadableFile>(*this, path, std::move(file));
}

bool FaultEnv::CreateProbe(const std::string& path) {
  if (Tick("open", path)) return false;
  return base_.CreateProbe(path);
}

std::unique_ptr<WritableFile> FaultEnv::Create(const std::string& path) {
  if (Tick("open", path)) return nullptr;
  auto file = base_.Create(path);
  if (file == nullptr) return nullptr;
  return std::make_unique<FaultWritableFile>(*this, path, std::move(file));
}

bool FaultEnv::Delete(const std::string& path) {
  {
    // Logs without Tick, so deletes neither shift the operation numbers nor reach the hook.
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back("delete " + path);
  }
  return base_.Delete(path);
}

std::optional<std::string> FaultEnv::ReadWholeFile(const std::string& path, size_t max_bytes) {
  // The whole read counts as one operation; no open is logged for it.
  if (Tick("read", path)) return std::nullopt;
  return base_.ReadWholeFile(path, max_bytes);
}

bool FaultEnv::ReplaceFile(const std::string& path, std::string_view contents) {
  if (Tick("write", path)) return false;
  return base_.ReplaceFile(path, contents);
}

}  // namespace zevro
