#include "platform/gui/window.h"

#include "platform/gui/application.h"
#include "platform/gui/qt_bridge.h"
#include "platform/gui/timer.h"

namespace zevro {

TWindow::TWindow(TWindow* parent) : parent_(parent), impl_(std::make_unique<Impl>()) {
  BindMessage(WM_DESTROY, &TWindow::WMDestroy);
  BindMessage(WM_CLOSE, &TWindow::WMClose);
}

TWindow::~TWindow() {
  // Only what the event loop has not deleted yet; WM_DESTROY is no longer
  // sent, since the derived parts of this object are gone.
  delete impl_->pending_delete.data();
  delete impl_->widget.data();
}

bool TWindow::HasWindow() const { return impl_->widget != nullptr; }

void TWindow::Show() {
  if (impl_->widget == nullptr) return;
  impl_->widget->show();
  // Shown as the platform shows a window: active, with the keyboard focus,
  // also where no window manager gives it.
  impl_->widget->activateWindow();
}

void TWindow::CloseWindow() {
  if (CanClose()) Destroy();
}

void TWindow::Destroy() {
  QWidget* widget = impl_->widget;
  if (widget == nullptr) return;
  TMessage msg{WM_DESTROY, 0, 0, 0};
  Dispatch(msg);
  // The response may have destroyed the window already.
  if (impl_->widget == nullptr) return;
  impl_->widget = nullptr;
  impl_->items.clear();
  widget->setProperty("zevro_window", QVariant());
  widget->hide();
  if (impl_->busy > 0) {
    // Still inside one of the widget's own handlers: delete it from the
    // event loop once they have returned.
    impl_->pending_delete = widget;
    widget->deleteLater();
  } else {
    delete widget;
  }
  if (TApplication* app = GetApplication()) app->WindowDestroyed(this);
}

void TWindow::WMDestroy(RTMessage) {
  while (!impl_->timers.empty()) KillTimer(*this, impl_->timers.begin()->first);
}

void TWindow::WMClose(RTMessage) { CloseWindow(); }

void TWindow::DispatchCommand(int id) {
  auto it = commands_.find(id);
  if (it == commands_.end()) return;
  TMessage msg{WM_COMMAND, static_cast<uintptr_t>(id), 0, 0};
  BusyScope busy(*this);
  // A copy: the handler may rebind or destroy things.
  Handler handler = it->second;
  handler(msg);
}

void TWindow::Dispatch(RTMessage msg) {
  if (msg.Message == WM_COMMAND) {
    DispatchCommand(static_cast<int>(msg.WParam));
    return;
  }
  auto it = messages_.find(msg.Message);
  if (it == messages_.end()) return;
  BusyScope busy(*this);
  Handler handler = it->second;
  handler(msg);
}

}  // namespace zevro
