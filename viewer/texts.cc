/*
 * Turns the platform's UTF-8 translations into QStrings, and at start sets up both the catalogue
 * and Qt's own translator.
 */
#include "viewer/texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/translation.h"

namespace zevro::viewer {

QString Tr(const char* english) { return QString::fromUtf8(zevro::Tr(english)); }

QString Tr(const char* singular, const char* plural, unsigned long n) {
  return QString::fromUtf8(zevro::Tr(singular, plural, n));
}

void SetUpLanguage(QCoreApplication& app) {
  // After the application object, which sets the whole locale itself.
  StartTranslation();
  auto* qt = new QTranslator(&app);
  // When no qtbase translation loads for the locale, nothing is installed and Qt's own texts stay
  // as they are.
  if (qt->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt);
  }
}

}  // namespace zevro::viewer
