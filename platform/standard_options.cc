/*
 * Answers --help and --version for a program and turns the outcome into an exit status.
 * AnswerStandardOption finds the first of the two among the arguments and prints through WriteOut,
 * which reports a failed write on standard error. A program ends with the status it gets, even 1,
 * and goes on only at nullopt.
 */
#include "platform/standard_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace zevro {
namespace {

// Writes `text` to standard output and flushes it, as a program's last
// words: a full disk or a closed pipe is reported, not lost.
int WriteOut(std::string_view program, std::string_view text) {
  // fwrite may only fill stdio's buffer, so a full disk can first show at the flush.
  const bool written =
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  if (written) return 0;
  // Copied before fprintf, which may change errno.
  const std::string reason = std::strerror(errno);
  std::fprintf(stderr, "%.*s: kan niet naar de standaarduitvoer schrijven: %s\n",
               static_cast<int>(program.size()), program.data(), reason.c_str());
  return 1;
}

}  // namespace

StandardOption StandardOptionOf(std::string_view argument) {
  if (argument == "--help") return StandardOption::kHelp;
  if (argument == "--version") return StandardOption::kVersion;
  return StandardOption::kNone;
}

StandardOption FindStandardOption(int argc, char** argv) {
  // Starts past the program's name and does not stop at "--"; for "prog x --version --help" the
  // answer is kVersion.
  for (int i = 1; i < argc; ++i) {
    const StandardOption option = StandardOptionOf(argv[i]);
    if (option != StandardOption::kNone) return option;
  }
  return StandardOption::kNone;
}

std::optional<int> AnswerStandardOption(int argc, char** argv, std::string_view program,
                                        std::string_view usage) {
  switch (FindStandardOption(argc, argv)) {
    case StandardOption::kHelp:
      return PrintUsage(program, usage);
    case StandardOption::kVersion:
      return PrintVersion(program);
    case StandardOption::kNone:
      break;
  }
  return std::nullopt;
}

// The view owns no text, so ZEVRO_VERSION must be something that lasts, such as a string literal.
std::string_view ZevroVersion() { return ZEVRO_VERSION; }

std::string VersionLine(std::string_view program) {
  std::string line(program);
  line += " (Zevro) ";
  line += ZevroVersion();
  line += '\n';
  return line;
}

int PrintVersion(std::string_view program) { return WriteOut(program, VersionLine(program)); }

int PrintUsage(std::string_view program, std::string_view usage) {
  return WriteOut(program, usage);
}

}  // namespace zevro
