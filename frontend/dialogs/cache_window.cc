#include "frontend/dialogs/cache_window.h"

#include "frontend/dialogs/settings_dialog.h"
#include "frontend/resources/resources.h"
#include "platform/gui/application.h"
#include "platform/gui/message_box.h"
#include "platform/gui/paint.h"
#include "platform/gui/win_help.h"
#include "shared/program_files.h"

namespace zevro {
namespace {

// Where the icon is painted in the client area, in pixels.
constexpr int kIconLeft = 6;
constexpr int kIconTop = 32;

// The request shown by the commands that start programs while nothing is
// configured. Its type has both icon bits, MB_ICONHAND and MB_ICONASTERISK.
constexpr std::string_view kConfigureRequest = "Configureer alsjeblieft Zevro !!";
constexpr std::string_view kConfigureRequestCaption = "Zevro";
constexpr unsigned kConfigureRequestType = MB_OK | MB_ICONHAND | MB_ICONASTERISK;  // 0x50

}  // namespace

TCacheWindow::TCacheWindow(TWindow* parent, std::string_view template_name, FrontEndContext context)
    : TDlgWindow(parent, template_name), context_(std::move(context)) {
  BindMessage(WM_PAINT, &TCacheWindow::WMPaint);
  BindCommand(kStartScanButton, &TCacheWindow::StartScan);
  BindCommand(kRunBrowserButton, &TCacheWindow::RunBrowser);
  BindCommand(kOpenSettingsButton, &TCacheWindow::OpenSettings);
  BindCommand(kRemoveUrlButton, &TCacheWindow::RemoveUrl);
  BindCommand(kHelpButton, &TCacheWindow::ShowHelp);
  BindCommand(kAboutButton, &TCacheWindow::ShowAbout);
}

std::string TCacheWindow::GetClassName() { return std::string(kCacheName); }

void TCacheWindow::GetWindowClass(WNDCLASS& window_class) {
  TDlgWindow::GetWindowClass(window_class);
  window_class.hIcon = LoadIcon(kCacheName);
}

void TCacheWindow::SetupWindow() {
  TDlgWindow::SetupWindow();
  settings_ = LoadFrontEndSettings(env(), module_path());
}

LocatedPath TCacheWindow::ProgramFile(std::string_view name) const {
  return ProgramFilePathFor(module_path(), name);
}

void TCacheWindow::WMPaint(RTMessage) {
  TPaintDC dc(*this);
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  HBRUSH kept = dc.SelectObject(face);
  TRect client = GetClientRect(*this);
  // The outline lies just outside the client area; the inside fills it.
  dc.Rectangle(-1, -1, client.Width() + 1, client.Height() + 1);
  dc.DrawIcon(kIconLeft, kIconTop, LoadIcon(kCacheName));
  dc.SelectObject(kept);
  DeleteObject(face);
}

void TCacheWindow::OpenSettings(RTMessage) {
  GetApplication()->ExecDialog(new TSettingsDialog(this, kConfigurationTemplate));
}

void TCacheWindow::AskToConfigure(RTMessage msg) {
  MessageBox(this, kConfigureRequest, kConfigureRequestCaption, kConfigureRequestType);
  OpenSettings(msg);
}

void TCacheWindow::ShowHelp(RTMessage) {
  // A path that names no file is not opened; the viewer reports it missing.
  WinHelp(this, ProgramFile(kHelpFileName).file.value_or(""), HELP_INDEX, 0);
}

void TCacheWindow::ShowAbout(RTMessage) {
  GetApplication()->ExecDialog(new TDialog(this, kAboutBoxTemplate));
}

}  // namespace zevro
