// Locales for runs of the built programs in a language of the user's:
// C.UTF-8 (English) as the C library has it, and nl_NL.UTF-8 (Dutch) made
// once per test program with localedef into a temporary directory and used
// through LOCPATH, so that nothing is generated on the machine itself.
#ifndef ZEVRO_TESTS_SUPPORT_TEST_LOCALES_H_
#define ZEVRO_TESTS_SUPPORT_TEST_LOCALES_H_

#include <string>
#include <vector>

namespace zevro {

inline constexpr char kEnglishLocale[] = "C.UTF-8";
inline constexpr char kDutchLocale[] = "nl_NL.UTF-8";

// The directory holding the Dutch locale, made at the first call; empty
// when localedef failed (the reason in `why`).
const std::string& TestLocaleDirectory(std::string* why = nullptr);

// The words that run `command` as a user whose locale is `lang` and nothing
// else: env with every other locale variable unset, LANG=`lang` (and for
// the Dutch locale LOCPATH the directory above), then the command.
std::vector<std::string> InLocale(const std::string& lang, std::vector<std::string> command);

}  // namespace zevro

// Skips the test when the locales cannot be made.
#define ZEVRO_SKIP_WITHOUT_TEST_LOCALES()                                            \
  do {                                                                               \
    std::string zevro_why;                                                           \
    if (::zevro::TestLocaleDirectory(&zevro_why).empty()) GTEST_SKIP() << zevro_why; \
  } while (0)

#endif  // ZEVRO_TESTS_SUPPORT_TEST_LOCALES_H_
