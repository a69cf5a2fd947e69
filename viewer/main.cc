// zevview [CACHE_DIR]: the desktop viewer of a browser's cache (main_window.h).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QIcon>
#include <QSocketNotifier>
#include <QTimer>
#include <clocale>
#include <string>

#include "platform/standard_options.h"
#include "platform/translation.h"
#include "viewer/main_window.h"
#include "viewer/texts.h"

namespace {

int signal_pipe[2] = {-1, -1};

void OnSignal(int number) {
  const char byte = static_cast<char>(number);
  [[maybe_unused]] const ssize_t written = write(signal_pipe[1], &byte, 1);
}

// SIGINT, SIGTERM and SIGHUP end the viewer as its Quit does, so that its
// temporary mirror is removed.
void QuitOnSignals(QApplication& app) {
  if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
    char byte = 0;
    while (read(signal_pipe[0], &byte, 1) > 0) {
    }
    QApplication::closeAllWindows();
    QApplication::quit();
  });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

// Where no window manager hands out the keyboard, X leaves it with the
// root window: the window would show without it, and would not get it
// back when a dialog closes. So the viewer takes it itself: the window
// once shown, and whenever a dialog closes the modal dialog still open,
// else the window.
class KeyboardKeeper final : public QObject {
 public:
  explicit KeyboardKeeper(QWidget* window) : QObject(window), window_(window) {
    qApp->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && qobject_cast<QDialog*>(watched) != nullptr) {
      // Once the dialog's modality has ended and the next one (a job's
      // report after its progress) has shown.
      QTimer::singleShot(0, this, [this] {
        QWidget* next = QApplication::activeModalWidget();
        if (next == nullptr) next = window_;
        if (next->isVisible()) next->activateWindow();
      });
    }
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

int main(int argc, char** argv) {
  switch (zevro::FindStandardOption(argc, argv)) {
    case zevro::StandardOption::kVersion:
      return zevro::PrintVersion("zevview");
    case zevro::StandardOption::kHelp:
      zevro::StartTranslation();
      return zevro::PrintUsage(
          "zevview",
          zevro::Tr("Usage: zevview [CACHE_DIR]\n"
                    "Shows the records of a browser's cache folder (the folder with fat.db) in a\n"
                    "table, the cached file of the selected record beside it, and makes the list,\n"
                    "the mirror and the WARC file of zevexport from buttons.\n"
                    "  --help     show this help and end\n"
                    "  --version  show the name and version and end\n"
                    "See zevview(1).\n"));
    case zevro::StandardOption::kNone:
      break;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zevview"));
  QApplication::setOrganizationName(QStringLiteral("zevro"));
  QApplication::setDesktopFileName(QStringLiteral("zevview"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/zevview/zevview.png")));
  zevro::viewer::SetUpLanguage(app);
  QuitOnSignals(app);

  zevro::viewer::MainWindow window;
  new KeyboardKeeper(&window);
  window.show();
  window.activateWindow();
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1) window.OpenCache(arguments.at(1));
  return QApplication::exec();
}
