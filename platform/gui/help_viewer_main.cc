// zevhelp HELPFILE: the help viewer, a program of its own so that it stays
// open when the program that opened it ends. One viewer per help file and
// user: when one is open already it is asked to come up and this one ends.
// A running viewer comes up again or closes when another program asks it
// (platform/gui/help_link.h). --help and --version are answered before
// anything else.
#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/gui/ctl3d.h"
#include "platform/gui/help_link.h"
#include "platform/gui/help_viewer.h"
#include "platform/standard_options.h"

namespace {

constexpr char kProgram[] = "zevhelp";
constexpr char kUsage[] =
    "Gebruik: zevhelp HELPBESTAND\n"
    "       zevhelp --help | --version\n"
    "Toont HELPBESTAND (een klein HTML-bestand) in een venster. Is het al open,\n"
    "dan komt dat venster naar voren en stopt deze start.\n"
    "\n"
    "  --help     toon deze uitleg en stop\n"
    "  --version  toon naam en versie en stop\n";

}  // namespace

int main(int argc, char** argv) {
  switch (zevro::FindStandardOption(argc, argv)) {
    case zevro::StandardOption::kHelp:
      return zevro::PrintUsage(kProgram, kUsage);
    case zevro::StandardOption::kVersion:
      return zevro::PrintVersion(kProgram);
    case zevro::StandardOption::kNone:
      break;
  }
  if (argc != 2) {
    std::fputs("Gebruik: zevhelp HELPBESTAND (zie zevhelp --help)\n", stderr);
    return 2;
  }
  const std::string help_file = argv[1];
  QApplication app(argc, argv);
  zevro::HelpListener listener(help_file);
  // Another viewer listens: it comes up instead.
  if (!listener.listening() && zevro::SendHelpRequest(help_file, zevro::kHelpShow)) return 0;
  zevro::Ctl3dRegister();
  zevro::Ctl3dAutoSubclass();
  std::unique_ptr<QWidget> viewer(zevro::MakeHelpViewer(help_file));
  std::unique_ptr<QSocketNotifier> requests;
  if (listener.listening()) {
    requests = std::make_unique<QSocketNotifier>(listener.fd(), QSocketNotifier::Read);
    QObject::connect(requests.get(), &QSocketNotifier::activated, [&] {
      std::optional<char> request = listener.TakeRequest();
      if (request == zevro::kHelpQuit) {
        // Stop listening at once: a request sent while this process ends
        // would be taken by no one, so the sender must find no viewer and
        // start a new one.
        requests->setEnabled(false);
        listener.Stop();
        QApplication::quit();
      } else if (request == zevro::kHelpShow) {
        viewer->showNormal();
        viewer->raise();
        viewer->activateWindow();
      }
    });
  }
  viewer->show();
  int status = QApplication::exec();
  // Closed by its user: no longer listening, as above.
  requests.reset();
  listener.Stop();
  viewer.reset();
  zevro::Ctl3dUnregister();
  return status;
}
