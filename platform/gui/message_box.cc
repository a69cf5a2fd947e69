#include "platform/gui/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zevro {
namespace {

MessageBoxHook& Hook() {
  static MessageBoxHook* hook = new MessageBoxHook;
  return *hook;
}

// No display to show a box on: no X11 or Wayland display, or a Qt platform
// that draws nowhere.
bool HaveDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr) {
    std::string_view p = platform;
    if (p.starts_with("offscreen") || p.starts_with("minimal")) return false;
  }
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

QString Text(std::string_view text) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  s.replace(QChar('\r'), QChar('\n'));
  return s;
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

int MessageBox(TWindow* owner, std::string_view text, std::string_view caption, unsigned type) {
  if (Hook()) {
    return Hook()(MessageBoxRecord{owner, std::string(text), std::string(caption), type});
  }
  if (!HaveDisplay()) {
    std::string line = std::string(caption) + ": " + std::string(text);
    for (char& c : line) c = c == '\r' ? '\n' : c;
    std::fprintf(stderr, "%s\n", line.c_str());
    return IDOK;
  }
  // The scanner has no application object of its own: make one for the box.
  std::unique_ptr<QApplication> app;
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "zevro";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
  }
  QMessageBox box;
  box.setWindowTitle(Text(caption));
  box.setText(Text(text));
  switch (type & 0xF0) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon((type & 0xF0) ? QMessageBox::Critical : QMessageBox::NoIcon);
  }
  switch (type & 0x0F) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok);
  }
  switch (box.exec()) {
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDOK;
  }
}

}  // namespace zevro
