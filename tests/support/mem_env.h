// An Env held in memory, for tests and fuzzing: files are strings, the
// directories that exist are listed explicitly, and today's date is set.
// Modification times are steps of a counter.
// Names are compared exactly (case-blind look-up is the real Env's task).
#ifndef ZEVRO_TESTS_SUPPORT_MEM_ENV_H_
#define ZEVRO_TESTS_SUPPORT_MEM_ENV_H_

#include <map>
#include <set>
#include <string>

#include "platform/env.h"

namespace zevro {

class MemEnv : public Env {
 public:
  MemEnv() { directories_.insert("/"); }

  // Test set-up and inspection.
  void AddDirectory(const std::string& path) {
    if (directories_.insert(path).second) EntryAddedOrRemoved(path);
  }
  void SetFile(const std::string& path, std::string content) {
    auto [it, added] = files_.insert_or_assign(path, std::move(content));
    if (added) EntryAddedOrRemoved(path);
  }
  void SetReadOnly(const std::string& path) { read_only_.insert(path); }
  bool HasFile(const std::string& path) const { return files_.count(path) != 0; }
  const std::string& File(const std::string& path) const { return files_.at(path); }
  void set_today(LocalDate date) { today_ = date; }

  std::unique_ptr<ReadableFile> Open(const std::string& path, OpenMode mode, Links links) override;
  std::unique_ptr<WritableFile> Create(const std::string& path) override;
  bool EntryExists(const std::string& path) override;
  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override;
  bool Delete(const std::string& path) override;
  std::optional<std::string> ReadWholeFile(const std::string& path, size_t max_bytes) override;
  bool ReplaceFile(const std::string& path, std::string_view contents) override;
  std::optional<int64_t> ModificationTime(const std::string& path) override;
  LocalDate Today() override { return today_; }

 private:
  bool ParentExists(const std::string& path) const;
  // A directory's modification time changes when an entry is added to it
  // or removed from it, as on a real file system.
  void EntryAddedOrRemoved(const std::string& path);

  std::map<std::string, std::string> files_;
  std::map<std::string, int64_t> mtimes_;
  std::set<std::string> directories_;
  std::set<std::string> read_only_;
  int64_t clock_ = 1;
  LocalDate today_{5, 3, 1997};
};

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_MEM_ENV_H_
