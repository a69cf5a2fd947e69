// zevmsgbox CAPTION TEXT TYPE: shows one message box of the platform and ends
// when the user dismisses it, with status 0. Where no display is to be had,
// the box is written to standard error as "caption: text" instead (the
// platform's MessageBox does that). Status 2 for wrong arguments.
// "zevmsgbox --version" alone prints the name and version, before anything
// else; with three arguments every text is a box's, whatever it says.
//
// A display that is named but does not answer (a stale DISPLAY or
// WAYLAND_DISPLAY, as over ssh) would make Qt end the program; Qt is told to
// try the offscreen platform after the ones asked for, and the application
// is made before the box, so that MessageBox sees where it runs and writes
// the box to standard error there. Qt's own complaints about the platforms
// that did not answer are not shown: the box, or its text, is what counts.
#include <QtGlobal>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/gui/application.h"
#include "platform/gui/message_box.h"
#include "platform/standard_options.h"

namespace {

// The platforms Qt tries in turn, ending with one that always works.
constexpr std::string_view kDefaultPlatforms = "xcb;wayland";
constexpr std::string_view kLastPlatform = "offscreen";

void AddFallbackPlatform() {
  const char* given = std::getenv("QT_QPA_PLATFORM");
  std::string platforms =
      given != nullptr && *given != '\0' ? given : std::string(kDefaultPlatforms);
  if (platforms.find(kLastPlatform) == std::string::npos) {
    platforms += ';';
    platforms += kLastPlatform;
  }
  setenv("QT_QPA_PLATFORM", platforms.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && zevro::StandardOptionOf(argv[1]) == zevro::StandardOption::kVersion) {
    return zevro::PrintVersion("zevmsgbox");
  }
  unsigned type = 0;
  const std::string_view type_text = argc == 4 ? argv[3] : "";
  const auto [end, error] =
      std::from_chars(type_text.data(), type_text.data() + type_text.size(), type);
  if (argc != 4 || error != std::errc() || end != type_text.data() + type_text.size()) {
    std::fputs("usage: zevmsgbox CAPTION TEXT TYPE\n", stderr);
    return 2;
  }
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    zevro::MessageBox(nullptr, argv[2], argv[1], type);  // to standard error
    return 0;
  }
  AddFallbackPlatform();
  // Qt sees the program's name only: the caption and the text are no
  // options of its own, whatever they hold.
  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  zevro::TApplication application("zevmsgbox", qt_argc, qt_argv);
  qInstallMessageHandler(previous);
  zevro::MessageBox(nullptr, argv[2], argv[1], type);
  return 0;
}
