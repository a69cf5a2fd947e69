#include "platform/gui/win_help.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/gui/qt_bridge.h"

namespace zevro {
namespace {

WinHelpHook& Hook() {
  static auto* hook = new WinHelpHook;
  return *hook;
}

QPointer<QWidget>& Viewer() {
  static auto* viewer = new QPointer<QWidget>;
  return *viewer;
}

QTextBrowser* Browser() {
  QWidget* viewer = Viewer();
  return viewer == nullptr ? nullptr : viewer->findChild<QTextBrowser*>();
}

QWidget* MakeViewer() {
  auto* viewer = new QWidget(nullptr, Qt::Window);
  viewer->setObjectName("zevro_help_viewer");
  viewer->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(viewer);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* browser = new QTextBrowser(viewer);
  // Links within the help file work; nothing is handed to other programs.
  browser->setOpenExternalLinks(false);
  layout->addWidget(browser);
  viewer->resize(480, 400);
  return viewer;
}

}  // namespace

void SetWinHelpHook(WinHelpHook hook) { Hook() = std::move(hook); }

bool WinHelp(TWindow* owner, const std::string& help_file, unsigned command, unsigned long data) {
  if (Hook()) return Hook()(WinHelpRecord{owner, help_file, command, data});
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  if (command == HELP_QUIT) {
    CloseHelpViewer();
    return true;
  }
  if (Viewer() == nullptr) Viewer() = MakeViewer();
  QTextBrowser* browser = Browser();
  QString path = QString::fromUtf8(help_file.c_str());
  QFileInfo info(path);
  if (!help_file.empty() && info.isFile() && info.isReadable() && info.size() <= kMaxHelpFileBytes) {
    browser->setSource(QUrl::fromLocalFile(info.absoluteFilePath()), QTextDocument::HtmlResource);
    browser->scrollToAnchor(QString());
    Viewer()->setWindowTitle(browser->documentTitle().isEmpty() ? info.fileName()
                                                                 : browser->documentTitle());
  } else {
    browser->setPlainText(QStringLiteral("Kan het helpbestand niet openen:\n") + path);
    Viewer()->setWindowTitle(QStringLiteral("Help"));
  }
  ApplyCtl3d(Viewer());
  Viewer()->show();
  Viewer()->raise();
  return true;
}

void CloseHelpViewer() {
  delete Viewer().data();
  Viewer() = nullptr;
}

}  // namespace zevro
