// Dialogs made from registered templates (dialog_template.h).
//
// TDialog is run modally by TApplication::ExecDialog: control 1 asks
// CanClose and, when it agrees, ends the dialog with 1; control 2, the
// Escape key and the close box (WM_CLOSE) end it with 2.
//
// TDlgWindow is a modeless dialog used as a program's window: before the
// dialog is made it registers a window class under GetClassName with the
// attributes of GetWindowClass (a class registered earlier is used as it
// is). There, controls 1 and 2 and the close box close the window.
#ifndef ZEVRO_PLATFORM_GUI_DIALOG_H_
#define ZEVRO_PLATFORM_GUI_DIALOG_H_

#include <functional>
#include <string>
#include <string_view>

#include "platform/gui/dialog_template.h"
#include "platform/gui/icon.h"
#include "platform/gui/message_box.h"  // IDOK, IDCANCEL: also the ids of controls 1 and 2
#include "platform/gui/window.h"

namespace zevro {

class TDialog : public TWindow {
 public:
  // `template_name` names a registered template; `parent` may be nullptr.
  TDialog(TWindow* parent, std::string_view template_name);
  ~TDialog() override;

  const std::string& TemplateName() const { return template_name_; }
  // The template, once Create has found it.
  const DialogTemplate* Template() const { return template_; }

  // Makes the dialog and its controls from the template, then SetupWindow.
  // False when the template is not registered.
  bool Create() override;

  // Runs the dialog modally (after Create) and returns its end code.
  int Execute();
  // Ends a modal dialog with `code`; the modal run returns once the current
  // message has been handled. A modeless dialog is destroyed.
  void EndDialog(int code);
  // True while a modal run has not been ended.
  bool IsRunning() const { return running_; }

  // Responses to control 1 and control 2.
  virtual void Ok(RTMessage msg);
  virtual void Cancel(RTMessage msg);
  void WMClose(RTMessage msg) override;

 protected:
  // Window flags and icon of the made dialog; TDlgWindow sets them from its
  // window class.
  virtual HICON ClassIcon() const { return nullptr; }
  virtual bool IsTopLevelWindow() const { return false; }

 private:
  std::string template_name_;
  const DialogTemplate* template_ = nullptr;
  bool modal_ = false;
  bool running_ = false;
  int end_code_ = 0;
};

// Window class attributes. Only the icon is used on this platform.
struct WNDCLASS {
  HICON hIcon = nullptr;
};

class TDlgWindow : public TDialog {
 public:
  TDlgWindow(TWindow* parent, std::string_view template_name);

  // The name the window class is registered under.
  virtual std::string GetClassName();
  // Fills in the class attributes: the dialog window's defaults here.
  virtual void GetWindowClass(WNDCLASS& window_class);

  bool Create() override;

 protected:
  HICON ClassIcon() const override { return class_icon_; }
  bool IsTopLevelWindow() const override { return true; }

 private:
  HICON class_icon_ = nullptr;
};

// Tests: called with each dialog that ExecDialog runs, once it is set up
// and its modal run has begun. The hook may read and change its controls,
// click them and end it. A dialog that the hook leaves open is ended with
// kDialogLeftOpen, so that a test never waits for a user.
using ExecDialogHook = std::function<void(TDialog&)>;
inline constexpr int kDialogLeftOpen = -2;
// Installs the hook; an empty function removes it.
void SetExecDialogHook(ExecDialogHook hook);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_DIALOG_H_
