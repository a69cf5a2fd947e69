#include "platform/gui/message_box.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "platform/gui/qt_bridge.h"

namespace zevro {
namespace {

MessageBoxHook& Hook() {
  static auto* hook = new MessageBoxHook;
  return *hook;
}

bool DrawsNowhere(std::string_view platform) {
  return platform.starts_with("offscreen") || platform.starts_with("minimal");
}

// Whether a box can be shown: the running Qt application's platform, or,
// before there is one, the display that one would use.
bool HaveDisplay() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    return !DrawsNowhere(QGuiApplication::platformName().toStdString());
  }
  if (QCoreApplication::instance() != nullptr) return false;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && DrawsNowhere(platform)) return false;
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

// A CR, or CR LF, ends a line of the box.
QString BoxText(std::string_view text) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QChar('\r'), QChar('\n'));
  return s;
}

QMessageBox::Icon IconOf(unsigned type) {
  switch (type & 0xF0) {
    case MB_ICONHAND:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONASTERISK:
      return QMessageBox::Information;
    case 0:
      return QMessageBox::NoIcon;
    // Mixed icon bits (0x50 asks for the hand and the asterisk at once):
    // the information icon.
    default:
      return QMessageBox::Information;
  }
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, std::string_view text,
                                            std::string_view caption, unsigned type) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setFont(DialogFont());
  box->setWindowTitle(BoxText(caption));
  box->setTextFormat(Qt::PlainText);
  box->setText(BoxText(text));
  box->setIcon(IconOf(type));
  ApplyCtl3d(box.get());
  switch (type & 0x0F) {
    case MB_OKCANCEL:
      box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box->setEscapeButton(QMessageBox::Cancel);
      break;
    case MB_YESNO:
      box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box->setEscapeButton(QMessageBox::No);
      break;
    default:
      box->setStandardButtons(QMessageBox::Ok);
      box->setEscapeButton(QMessageBox::Ok);
      break;
  }
  // The box sizes itself to its text and buttons; a row of the caption's
  // width below them keeps it as wide as its title bar needs.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
    grid->addItem(new QSpacerItem(CaptionWidth(*box, box->windowTitle()), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  return box;
}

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
  // A program without an application object of its own (the scanner) gets
  // one for its boxes; it lives until the process ends.
  if (QCoreApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "zevro";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
  }
  QWidget* parent = owner != nullptr ? WidgetOf(*owner) : nullptr;
  std::unique_ptr<QMessageBox> box = MakeMessageBox(parent, text, caption, type);
  // Active while it is shown, and its owner again once it is answered, also
  // where no window manager does that.
  box->show();
  box->activateWindow();
  const int answer = box->exec();
  box.reset();
  if (owner != nullptr) ActivateOwner(owner);
  switch (answer) {
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      return IDOK;
  }
}

}  // namespace zevro
