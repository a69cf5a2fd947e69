// The percentage of pages read, on standard error, for a user who watches a
// large cache index being read: shown only when standard error is a
// terminal and the index is large; rewritten in place, and wiped before any
// other line goes to standard error and at the end. The same line tells the
// share of other work done ("of the files written").
#ifndef ZEVRO_EXPORTER_COMMON_PROGRESS_H_
#define ZEVRO_EXPORTER_COMMON_PROGRESS_H_

#include <cstdint>
#include <cstdio>

namespace zevro::exporter {

// An index smaller than this is read too fast to need a progress line.
inline constexpr uint64_t kProgressMinBytes = 4 * 1024 * 1024;

class Progress {
 public:
  // `to_terminal`: whether `err` is a terminal. `what` follows the
  // percentage, a text of the catalogue such as Tr("of the files written")
  // that outlives the object; "of the pages read" when none is given.
  Progress(std::FILE* err, bool to_terminal, const char* what = nullptr);
  ~Progress() { Clear(); }

  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // The size of the index: decides whether progress is shown.
  void Start(uint64_t index_bytes);
  // Shows progress on a terminal whatever the size of the work.
  void StartAlways() { enabled_ = to_terminal_; }
  // `read` of `total` pages.
  void Update(uint64_t read, uint64_t total);
  // Wipes the progress line, if one is shown.
  void Clear();

 private:
  std::FILE* err_;
  bool to_terminal_;
  const char* what_;
  bool enabled_ = false;
  size_t shown_ = 0;  // the bytes of the line shown, 0 when none is
  int percent_ = -1;
};

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_PROGRESS_H_
