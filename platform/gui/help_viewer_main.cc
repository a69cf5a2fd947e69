// zevhelp [--beside=X,Y,WIDTH,HEIGHT] HELPFILE: the help viewer, a program of
// its own so that it stays open when the program that opened it ends. It
// opens beside the window whose frame --beside names (WinHelp names the
// window that asked for help), on the screen, where no window manager
// places it. One viewer per help file and
// user: when one is open already it is asked to come up and this one ends.
// A running viewer comes up again or closes when another program asks it
// (platform/gui/help_link.h). --help and --version are answered before
// anything else.
#include <QApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gui/ctl3d.h"
#include "platform/gui/help_link.h"
#include "platform/gui/help_viewer.h"
#include "platform/gui/win_help.h"
#include "platform/gui/window_placement.h"
#include "platform/standard_options.h"

namespace {

constexpr char kProgram[] = "zevhelp";
constexpr char kUsage[] =
    "Gebruik: zevhelp [--beside=X,Y,BREEDTE,HOOGTE] HELPBESTAND\n"
    "       zevhelp --help | --version\n"
    "Toont HELPBESTAND (een klein HTML-bestand) in een venster. Is het al open,\n"
    "dan komt dat venster naar voren en stopt deze start.\n"
    "\n"
    "  --beside=X,Y,BREEDTE,HOOGTE\n"
    "             open naast het venster met dit kader op het scherm\n"
    "  --help     toon deze uitleg en stop\n"
    "  --version  toon naam en versie en stop\n";

constexpr char kBadArguments[] = "Gebruik: zevhelp [--beside=X,Y,BREEDTE,HOOGTE] HELPBESTAND\n";

// Opens `viewer` beside `owner` on the screen that holds the owner's centre.
void PlaceBeside(QWidget& viewer, const zevro::ScreenRect& owner) {
  const QPoint centre(owner.x + owner.width / 2, owner.y + owner.height / 2);
  QScreen* screen = QGuiApplication::screenAt(centre);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const zevro::ScreenRect place = zevro::PlaceBeside(
      owner, viewer.width(), viewer.height(), {area.x(), area.y(), area.width(), area.height()});
  viewer.move(place.x, place.y);
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = zevro::AnswerStandardOption(argc, argv, kProgram, kUsage)) {
    return *status;
  }
  std::optional<zevro::ScreenRect> beside;
  if (argc == 3) {
    const std::string_view option = argv[1];
    if (option.starts_with(zevro::kBesideOption)) {
      beside = zevro::ParseScreenRect(option.substr(std::string_view(zevro::kBesideOption).size()));
    }
  }
  if (argc != 2 && !beside) {
    std::fputs(kBadArguments, stderr);
    return 2;
  }
  const std::string help_file = argv[argc - 1];
  QApplication app(argc, argv);
  zevro::HelpListener listener(help_file);
  // Another viewer listens: it comes up instead.
  if (!listener.listening() && zevro::SendHelpRequest(help_file, zevro::kHelpShow)) return 0;
  zevro::Ctl3dRegister();
  zevro::Ctl3dAutoSubclass();
  std::unique_ptr<QWidget> viewer(zevro::MakeHelpViewer(help_file));
  if (beside) PlaceBeside(*viewer, *beside);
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
