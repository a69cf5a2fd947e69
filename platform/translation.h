// The language of what a program tells its user. Every text a user reads
// from zevexport comes from one message catalogue (GNU gettext's, made from
// po/LANGUAGE.po): written in English in the code, wrapped in Tr(), and
// shown in the language of the user's locale when the catalogue has it
// (Dutch), in English otherwise. Only messages follow the locale: nothing a
// program writes to standard output or to a file goes through Tr().
//
//   std::fprintf(err, Tr("%s cannot be read\n"), path);
//   std::fprintf(err, Tr("%zu record\n", "%zu records\n", n), n);
//
// A text wrapped in Tr() is found by xgettext (po/CMakeLists.txt); a test
// fails until po/nl.po translates it (tools/update-po.sh adds it there).
#ifndef ZEVRO_PLATFORM_TRANSLATION_H_
#define ZEVRO_PLATFORM_TRANSLATION_H_

namespace zevro {

// Chooses the language of the messages from the environment as GNU programs
// do (LC_ALL, else LC_MESSAGES, else LANG; LANGUAGE as a list of
// preferences) and tells gettext where the catalogue is: the folder
// "locale" in the directory where the executable lies (the build's bin/ and
// a portable install), else "../share/locale" from there (an installed
// package), else the system's own. Only the categories of messages and of characters are
// taken from the locale, so that numbers, dates and sorting stay those of
// the C locale. Called once, first thing in main(); without it every text
// stays English.
void StartTranslation();

// The text of the catalogue for `english` in the user's language; `english`
// itself when there is no translation.
const char* Tr(const char* english) __attribute__((format_arg(1)));

// The same for a text with a number `n`: the singular or the plural form
// that the language uses for `n`.
const char* Tr(const char* singular, const char* plural, unsigned long n)
    __attribute__((format_arg(1), format_arg(2)));

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_TRANSLATION_H_
