// The two files a run writes, the report and the index file, with the rule
// of the run: from the first failed file operation on, no further line
// reaches either file, and each file holds exactly the lines written before
// the failing one, in the order the run wrote them.
//
// The files buffer their lines, so a failed line may come to light only at
// a later call, after lines of the other file that the run wrote after it
// went out. For the lines that have not yet reached their file, the size the
// other file had when the line was written is kept; when a line fails, the
// other file is cut back to that size. Cutting may bring to light an earlier
// failure of the other file, which then cuts this one in turn.
#ifndef ZEVRO_SCANNER_OUTPUT_FILES_H_
#define ZEVRO_SCANNER_OUTPUT_FILES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace zevro {

class OutputFiles {
 public:
  enum Which { kReport = 0, kIndexFile = 1 };

  // Takes the file created at `path`; nullptr when the create failed, which
  // is the run's failure.
  void Open(Which which, std::unique_ptr<WritableFile> file, const std::string& path);

  // A failed operation on another file at this point of the run (an open or
  // a read): no later line reaches either file.
  void Fail(const std::string& path);

  // Writes one whole line (with its CR LF) to the file.
  void Append(Which which, std::string_view line);
  // The same for a line made in place, in the file's buffer: BeginLine
  // gives the text to append the line's bytes to, EndLine ends the line.
  std::string& BeginLine(Which which);
  void EndLine(Which which);

  // Writes out both files, then closes the report and the index file.
  void Close();

  bool failed() const { return stopped_; }
  // The file whose operation failed first, in the order of the run.
  const std::string& failed_path() const { return failed_path_; }

 private:
  // A line not yet known to be in its file.
  struct Pending {
    uint64_t end;         // its end in its file
    uint64_t other_size;  // the other file's size when it was written
  };
  struct File {
    std::unique_ptr<WritableFile> file;
    std::string path;
    uint64_t size = 0;  // bytes written to it by the run
    // Its lines not yet known to be in the file: pending[first...], in the
    // order written.
    std::vector<Pending> pending;
    size_t first = 0;
    bool any_pending() const { return first < pending.size(); }
    bool done = false;  // failed or cut back: nothing more is written
  };

  // Forgets the lines of `f` that reached the file.
  static void Forget(File& f);
  // `which` reported a failure: finds its failing line and cuts both files
  // back to the point of the first failure.
  void LineFailed(Which which);

  File files_[2];
  bool stopped_ = false;
  std::string failed_path_;
  std::string* line_ = nullptr;  // the text of the line begun, and where it begins
  size_t line_start_ = 0;
  std::string dropped_;  // takes the lines once nothing reaches the files
};

}  // namespace zevro

#endif  // ZEVRO_SCANNER_OUTPUT_FILES_H_
