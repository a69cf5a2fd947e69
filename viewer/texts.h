// The viewer's texts in the user's language, from the message catalogue
// that zevexport's texts are in (platform/translation.h): written in
// English in the code, inside Tr(). Qt's own dialogs speak the same
// language through Qt's translations.
#ifndef ZEVRO_VIEWER_TEXTS_H_
#define ZEVRO_VIEWER_TEXTS_H_

#include <QString>

class QCoreApplication;

namespace zevro::viewer {

// `english` in the user's language.
QString Tr(const char* english);
// The singular or plural form for `n`.
QString Tr(const char* singular, const char* plural, unsigned long n);

// Chooses the language by the locale, as zevexport does, and loads Qt's
// translations for it; once, after the application object is made.
void SetUpLanguage(QCoreApplication& app);

}  // namespace zevro::viewer

#endif  // ZEVRO_VIEWER_TEXTS_H_
