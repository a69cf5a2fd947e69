// A program of the tests run as a child process, its standard input
// /dev/null and its standard output and error collected.
#ifndef ZEVRO_TESTS_SUPPORT_PROGRAM_RUN_H_
#define ZEVRO_TESTS_SUPPORT_PROGRAM_RUN_H_

#include <string>
#include <vector>

namespace zevro {

struct ProgramRun {
  int status = -1;  // the exit status, or -1 when it did not start or exit
  std::string out;
  std::string err;
};

// Runs `argv[0]` (a path, or a name looked up in PATH) with the arguments
// after it and waits for it. Standard output and error go to files of a
// temporary directory and are read back; with `out_path`, standard output
// goes there instead and `out` stays empty.
ProgramRun RunProgram(std::vector<std::string> argv, const std::string& out_path = "");

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_PROGRAM_RUN_H_
