#include "platform/gui/application.h"

#include <QApplication>

#include "platform/gui/qt_bridge.h"

namespace zevro {
namespace {

TApplication* the_application = nullptr;

}  // namespace

TApplication* TWindow::GetApplication() { return the_application; }

TApplication::TApplication(std::string_view name, int& argc, char** argv) : name_(name) {
  if (QCoreApplication::instance() == nullptr) own_qt_ = std::make_unique<QApplication>(argc, argv);
  // The program ends when its main window is destroyed, not when its last
  // window closes (a help viewer may still be open).
  QApplication::setQuitOnLastWindowClosed(false);
  the_application = this;
}

TApplication::~TApplication() {
  // A help viewer that the program opened stays open: it is a program of
  // its own.
  main_window_.reset();
  if (the_application == this) the_application = nullptr;
  own_qt_.reset();
}

bool TApplication::InitInstance() {
  InitMainWindow();
  if (main_window_ == nullptr || !main_window_->Create()) return false;
  main_window_->Show();
  return true;
}

int TApplication::Run() {
  if (!InitInstance()) return 1;
  if (!main_window_->HasWindow()) return 0;
  looping_ = true;
  QApplication::exec();
  looping_ = false;
  return 0;
}

int TApplication::ExecDialog(TDialog* dialog) {
  std::unique_ptr<TDialog> owned(dialog);
  if (dialog == nullptr || !dialog->Create()) return -1;
  int code = dialog->Execute();
  dialog->Destroy();
  // The window that owned it is active again, as on the platform; without
  // a window manager nothing else would give it the keyboard back.
  ActivateOwner(dialog->Parent());
  return code;
}

void TApplication::WindowDestroyed(TWindow* window) {
  if (window == main_window_.get() && looping_) QCoreApplication::exit(0);
}

}  // namespace zevro
