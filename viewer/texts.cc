#include "viewer/texts.h"

#include <libintl.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zevro::viewer {
namespace {

constexpr char kDomain[] = "zevro";

// Where the catalogue lies: beside the program (a build or a portable
// install), else in the system's place.
QString CatalogueDirectory() {
  const QString program = QCoreApplication::applicationDirPath();
  for (const QString& candidate :
       {program + QStringLiteral("/locale"), program + QStringLiteral("/../share/locale"),
        program + QStringLiteral("/../../share/locale")}) {
    if (QFileInfo(candidate).isDir()) return QDir(candidate).absolutePath();
  }
  return QStringLiteral("/usr/share/locale");
}

}  // namespace

QString Tr(const char* english) { return QString::fromUtf8(dgettext(kDomain, english)); }

void SetUpLanguage(QCoreApplication& app) {
  // The application object has set the locale from the environment.
  bindtextdomain(kDomain, QFile::encodeName(CatalogueDirectory()).constData());
  bind_textdomain_codeset(kDomain, "UTF-8");
  auto* qt = new QTranslator(&app);
  if (qt->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt);
  }
}

}  // namespace zevro::viewer
