/*
 * Builds the window for a help file and reads its text back; a file that fails the tests still
 * yields a window, with the error text in the same browser.
 */
#include "platform/gui/help_viewer.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/gui/qt_bridge.h"

namespace zevro {

QWidget* MakeHelpViewer(const std::string& help_file) {
  auto* viewer = new QWidget(nullptr, Qt::Window);
  viewer->setObjectName("zevro_help_viewer");
  auto* layout = new QVBoxLayout(viewer);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* browser = new QTextBrowser(viewer);
  browser->setOpenExternalLinks(false);
  layout->addWidget(browser);
  viewer->resize(480, 400);
  const QString path = QString::fromUtf8(help_file.c_str());
  const QFileInfo info(path);
  // Tested before loading, so an oversized file is not read into the browser; exactly 1048576
  // bytes still passes.
  if (!help_file.empty() && info.isFile() && info.isReadable() &&
      info.size() <= kMaxHelpFileBytes) {
    // The type is given explicitly, so the file is shown as HTML whatever its name ends in.
    browser->setSource(QUrl::fromLocalFile(info.absoluteFilePath()), QTextDocument::HtmlResource);
    browser->scrollToAnchor(QString());
    viewer->setWindowTitle(browser->documentTitle().isEmpty() ? info.fileName()
                                                              : browser->documentTitle());
  } else {
    browser->setPlainText(QStringLiteral("Kan het helpbestand niet openen:\n") + path);
    viewer->setWindowTitle(QStringLiteral("Help"));
  }
  ApplyCtl3d(viewer);
  return viewer;
}

QString HelpViewerText(const QWidget& viewer) {
  // Found through the widget tree, so the browser has to stay a descendant of the viewer.
  auto* browser = viewer.findChild<QTextBrowser*>();
  return browser == nullptr ? QString() : browser->toPlainText();
}

}  // namespace zevro
