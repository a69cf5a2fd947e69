// The viewer's texts in the user's language. The code holds them in
// English; the translation comes from the message catalogue that
// zevexport's texts are in (gettext), chosen by the locale as GNU programs
// choose it. Qt's own dialogs speak the same language through Qt's
// translations.
#ifndef ZEVRO_VIEWER_TEXTS_H_
#define ZEVRO_VIEWER_TEXTS_H_

#include <QString>

class QCoreApplication;

namespace zevro::viewer {

// `english` in the user's language.
QString Tr(const char* english);

// Finds the catalogue and loads Qt's translations for the locale; once, after
// the application object is made.
void SetUpLanguage(QCoreApplication& app);

}  // namespace zevro::viewer

#endif  // ZEVRO_VIEWER_TEXTS_H_
