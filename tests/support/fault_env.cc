#include "tests/support/fault_env.h"

namespace zevro {
namespace {

class FaultReadableFile final : public ReadableFile {
 public:
  FaultReadableFile(FaultEnv& env, std::string path, std::unique_ptr<ReadableFile> base)
      : env_(env), path_(std::move(path)), base_(std::move(base)) {}
  int64_t ReadAt(uint64_t offset, void* buf, size_t n) override {
    if (env_.Tick("read", path_)) return -1;
    return base_->ReadAt(offset, buf, n);
  }

 private:
  FaultEnv& env_;
  std::string path_;
  std::unique_ptr<ReadableFile> base_;
};

class FaultWritableFile final : public WritableFile {
 public:
  FaultWritableFile(FaultEnv& env, std::string path, std::unique_ptr<WritableFile> base)
      : env_(env), path_(std::move(path)), base_(std::move(base)) {}
  bool Append(std::string_view record) override {
    if (failed_ || env_.Tick("write", path_)) return Failed();
    return base_->Append(record) || Failed();
  }
  bool Close() override {
    bool tick = env_.Tick("close", path_);
    bool ok = base_->Close();
    return ok && !tick && !failed_;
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
};

}  // namespace

bool FaultEnv::Tick(const char* kind, const std::string& path) {
  ++count_;
  std::string entry = std::string(kind) + " " + path;
  log_.push_back(entry);
  if (count_ != fail_at_) return false;
  failed_ = entry;
  return true;
}

std::unique_ptr<ReadableFile> FaultEnv::Open(const std::string& path, OpenMode mode,
                                             Links links) {
  if (Tick("open", path)) return nullptr;
  auto file = base_.Open(path, mode, links);
  if (file == nullptr) return nullptr;
  return std::make_unique<FaultReadableFile>(*this, path, std::move(file));
}

std::unique_ptr<ReadableFile> FaultEnv::OpenWithError(const std::string& path, OpenMode mode,
                                                      Links links, OpenError* error) {
  *error = OpenError::kNoFile;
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

std::optional<std::string> FaultEnv::ReadWholeFile(const std::string& path, size_t max_bytes) {
  if (Tick("read", path)) return std::nullopt;
  return base_.ReadWholeFile(path, max_bytes);
}

bool FaultEnv::ReplaceFile(const std::string& path, std::string_view contents) {
  if (Tick("write", path)) return false;
  return base_.ReplaceFile(path, contents);
}

}  // namespace zevro
