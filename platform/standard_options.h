// The two options every program of Zevro answers by itself, as GNU programs
// do: --help (a short usage on standard output) and --version (the
// program's name and version). A program looks for them first, before it
// touches a lock, a display, its settings or any other file, and then ends.
#ifndef ZEVRO_PLATFORM_STANDARD_OPTIONS_H_
#define ZEVRO_PLATFORM_STANDARD_OPTIONS_H_

#include <optional>
#include <string>
#include <string_view>

namespace zevro {

enum class StandardOption { kNone, kHelp, kVersion };

// The option that `argument` is: "--help", "--version", or neither.
StandardOption StandardOptionOf(std::string_view argument);

// The first of "--help" and "--version" among argv[1..argc-1], or kNone.
StandardOption FindStandardOption(int argc, char** argv);

// The version of the programs, e.g. "1.0".
std::string_view ZevroVersion();

// "PROGRAM (Zevro) VERSION" and a line end.
std::string VersionLine(std::string_view program);

// Writes the VersionLine to standard output.
// Returns the exit status: 0, or 1 (with "PROGRAM: ..." on standard error)
// when standard output could not be written.
int PrintVersion(std::string_view program);

// Writes `usage` (whole lines) to standard output; the status as above.
int PrintUsage(std::string_view program, std::string_view usage);

// Answers the first of --help (with `usage`) and --version among the
// arguments: the exit status to end with, or nullopt when neither is there.
std::optional<int> AnswerStandardOption(int argc, char** argv, std::string_view program,
                                        std::string_view usage);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_STANDARD_OPTIONS_H_
