/*
 * Builds a Dutch locale with localedef at first use and makes command lines that run a program
 * under a chosen locale. Both public functions read one static result, success or failure, so they
 * agree on the directory and a failed attempt is not repeated.
 */
#include "tests/support/test_locales.h"

#include <filesystem>
#include <memory>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace zevro {
namespace {

struct Made {
  // TempDir can be neither copied nor moved, so a pointer lets the result own it.
  std::unique_ptr<TempDir> dir;
  std::string path;  // empty when the locale could not be made
  std::string why;
};

// Made once; the directory goes when the test program ends.
const Made& Locales() {
  static const Made made = [] {
    Made result;
    result.dir = std::make_unique<TempDir>("zevro-locales-");
    const std::filesystem::path locale = *result.dir / kDutchLocale;
    const ProgramRun run = RunProgram({"localedef", "-i", "nl_NL", "-f", "UTF-8", locale.string()});
    if (run.status != 0 || !std::filesystem::is_directory(locale)) {
      result.why = std::string("localedef cannot make ") + kDutchLocale +
                   " (Debian's locales package): " + run.err;
    } else {
      // LOCPATH names the directory above a locale's own, hence the parent and not `locale`.
      result.path = result.dir->path();
    }
    return result;
  }();
  return made;
}

}  // namespace

const std::string& TestLocaleDirectory(std::string* why) {
  const Made& made = Locales();
  if (why != nullptr) *why = made.why;
  return made.path;
}

std::vector<std::string> InLocale(const std::string& lang, std::vector<std::string> command) {
  std::vector<std::string> words = {"env"};
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANGUAGE", "LOCPATH"}) {
    // Each of these would override LANG or change where locales are looked up.
    words.insert(words.end(), {"-u", name});
  }
  words.push_back("LANG=" + lang);
  if (lang == kDutchLocale) words.push_back("LOCPATH=" + TestLocaleDirectory());
  words.insert(words.end(), command.begin(), command.end());
  return words;
}

}  // namespace zevro
