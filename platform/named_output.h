// The output file a user names on the command line, written as shell
// redirection writes it, but never torn. What the name leads to is found by
// the system, not by reading links here: the name is opened as given (so
// the system's protection of links in shared folders applies), and then
// what was opened is looked at.
//   "-"                   the standard output, written in place
//   a device, FIFO, pipe  written in place (/dev/null, /dev/stdout, /dev/fd/N)
//   or socket
//   a regular file,       replaced: written under a temporary name beside the
//   reached directly or   real file (platform/temporary_files.h) and renamed
//   through links         onto it when whole, with the real file's permission
//                         bits; the links stay links
//   nothing               made: written beside the name and renamed to it
// A terminal is refused: what is written is no text for a screen.
#ifndef ZEVRO_PLATFORM_NAMED_OUTPUT_H_
#define ZEVRO_PLATFORM_NAMED_OUTPUT_H_

#include <memory>
#include <string>

#include "platform/output_tree.h"

namespace zevro {

inline constexpr char kStandardOutputName[] = "-";

class NamedOutput : public OutputFile {
 public:
  // The real path of the file that Commit replaces or makes (no link, "."
  // or ".." in it); empty when the output is written in place and is no
  // regular file.
  virtual const std::string& real_path() const = 0;
  // The open directory of that file, or -1: where a private scratch file
  // of the run goes best (on the same disk as the output).
  virtual int directory() const = 0;
  // Gives up the output: nothing is put in place, and a file that the open
  // itself made (through a link whose target was missing) is removed again.
  virtual void Abandon() = 0;
};

enum class NamedOutputError {
  kNone,
  kTerminal,  // the output is a terminal
  kFailed,    // it cannot be opened or written (errno tells why)
};

// Opens the output `path`; "-" is the descriptor `standard_output`, which
// is never closed. nullptr with `*error` set when it cannot be used.
std::unique_ptr<NamedOutput> OpenNamedOutput(const std::string& path, int standard_output,
                                             NamedOutputError* error);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_NAMED_OUTPUT_H_
