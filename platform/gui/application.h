// The application object: one per process. Run makes the main window
// (InitMainWindow), shows it and processes messages until the main window is
// destroyed; ExecDialog runs dialogs modally.
#ifndef ZEVRO_PLATFORM_GUI_APPLICATION_H_
#define ZEVRO_PLATFORM_GUI_APPLICATION_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/gui/dialog.h"
#include "platform/gui/window.h"

class QApplication;

namespace zevro {

class TApplication {
 public:
  // Uses the process's Qt application when there is one, otherwise makes
  // one from argc and argv and destroys it again with this object.
  TApplication(std::string_view name, int& argc, char** argv);
  virtual ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  const std::string& Name() const { return name_; }

  // Makes the main window: InitMainWindow, then the window's Create (with
  // SetupWindow) and Show. False when no main window could be made.
  bool InitInstance();
  // InitInstance, then the message loop until the main window is destroyed.
  // Returns the exit status: 0, or 1 when the main window was not made.
  int Run();

  // Runs `dialog` modally and returns its end code; the dialog is freed.
  // -1 when it could not be made.
  int ExecDialog(TDialog* dialog);

  TWindow* main_window() const { return main_window_.get(); }
  // Called by the layer when a window is destroyed.
  void WindowDestroyed(TWindow* window);

 protected:
  // Makes the main window object and hands it to SetMainWindow.
  virtual void InitMainWindow() {}
  void SetMainWindow(TWindow* window) { main_window_.reset(window); }

 private:
  std::string name_;
  std::unique_ptr<QApplication> own_qt_;
  std::unique_ptr<TWindow> main_window_;
  bool looping_ = false;
};

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_APPLICATION_H_
