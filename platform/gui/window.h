// The base of every window of the platform layer: a window object that owns
// its widget, receives commands (button clicks, by control id) and messages
// (by number) and hands them to the handlers bound in its response table.
//
// Bindings are made in constructors, so a derived class starts with all of
// its base's bindings and may add to them or rebind a number to a handler of
// its own. Handlers that a base binds to virtual operations (WMDestroy,
// WMClose) also follow overrides of those operations.
#ifndef ZEVRO_PLATFORM_GUI_WINDOW_H_
#define ZEVRO_PLATFORM_GUI_WINDOW_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zevro {

// Message numbers, as the platform numbers them.
inline constexpr unsigned WM_DESTROY = 0x0002;
inline constexpr unsigned WM_SETTEXT = 0x000C;
inline constexpr unsigned WM_GETTEXT = 0x000D;
inline constexpr unsigned WM_GETTEXTLENGTH = 0x000E;
inline constexpr unsigned WM_PAINT = 0x000F;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_USER = 0x0400;

// The message record handed to a handler. For WM_COMMAND, WParam is the
// control id; for WM_TIMER, the timer id.
struct TMessage {
  unsigned Message = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};
using RTMessage = TMessage&;

class TApplication;

class TWindow {
 public:
  using Handler = std::function<void(RTMessage)>;

  explicit TWindow(TWindow* parent);
  virtual ~TWindow();
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  TWindow* Parent() const { return parent_; }
  // The application object of the process (nullptr before one exists).
  static TApplication* GetApplication();

  // Creates the window and its controls, then runs SetupWindow. False when
  // the window could not be made. A window is created once.
  virtual bool Create() = 0;
  // Runs once the window and its controls exist, before it is shown.
  virtual void SetupWindow() {}
  // Asked before the window closes; false keeps it open.
  virtual bool CanClose() { return true; }
  // Closes the window when CanClose agrees.
  virtual void CloseWindow();
  // Sends WM_DESTROY and destroys the widget. The object itself stays; its
  // owner frees it. Harmless when there is no widget.
  void Destroy();
  bool HasWindow() const;
  // Shows the window and makes it the active one, with the keyboard focus.
  void Show();

  // Response to WM_DESTROY: kills the window's timers. Overrides end by
  // calling the inherited response.
  virtual void WMDestroy(RTMessage msg);
  // Response to WM_CLOSE: CloseWindow.
  virtual void WMClose(RTMessage msg);

  // Dispatch. A command goes to the handler bound to its control id (a
  // command without one is ignored); a message to the handler bound to its
  // number, or to the default processing.
  void DispatchCommand(int id);
  void Dispatch(RTMessage msg);
  bool HasResponse(unsigned message) const { return messages_.count(message) != 0; }

  // Platform side. Not for program code.
  struct Impl;
  Impl& impl() { return *impl_; }
  const Impl& impl() const { return *impl_; }

 protected:
  template <class T>
  void BindCommand(int id, void (T::*handler)(RTMessage)) {
    T* self = static_cast<T*>(this);
    commands_[id] = [self, handler](RTMessage msg) { (self->*handler)(msg); };
  }
  template <class T>
  void BindMessage(unsigned message, void (T::*handler)(RTMessage)) {
    T* self = static_cast<T*>(this);
    messages_[message] = [self, handler](RTMessage msg) { (self->*handler)(msg); };
  }

 private:
  TWindow* parent_;
  std::unique_ptr<Impl> impl_;
  std::map<int, Handler> commands_;
  std::map<unsigned, Handler> messages_;
};

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_GUI_WINDOW_H_
