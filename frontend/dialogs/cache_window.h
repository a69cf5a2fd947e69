// The main window "CACHE": a dialog with seven buttons that holds the front
// end's state for the whole run: the settings and the removal's state. It
// loads the settings when it is set up, paints the button-face background
// and the icon, and hands each button to its command.
#ifndef ZEVRO_FRONTEND_DIALOGS_CACHE_WINDOW_H_
#define ZEVRO_FRONTEND_DIALOGS_CACHE_WINDOW_H_

#include <string>
#include <string_view>

#include "frontend/dialogs/remove_url_dialog.h"
#include "frontend/logic/front_end_settings.h"
#include "platform/env.h"
#include "platform/gui/dialog.h"
#include "shared/program_files.h"

namespace zevro {

class TCacheWindow : public TDlgWindow {
 public:
  // `context` gives the Env and the module path from which the program
  // directory and its files are found.
  TCacheWindow(TWindow* parent, std::string_view template_name, FrontEndContext context);

  std::string GetClassName() override;
  // The dialog window's defaults with the icon "CACHE".
  void GetWindowClass(WNDCLASS& window_class) override;
  // The platform's set-up, then the settings (LoadFrontEndSettings).
  void SetupWindow() override;

  // Responses.
  void WMPaint(RTMessage msg);
  void StartScan(RTMessage msg);     // button 101, start_scan.cc
  void RunBrowser(RTMessage msg);    // button 104, run_browser.cc
  void OpenSettings(RTMessage msg);  // button 102
  void RemoveUrl(RTMessage msg);     // button 103, remove_url.cc
  void ShowHelp(RTMessage msg);      // button 201
  void ShowAbout(RTMessage msg);     // button 202

  // The settings state.
  const std::string& CacheDirectory() const { return settings_.cache_directory; }
  const std::string& ResultDirectory() const { return settings_.result_directory; }
  const std::string& BrowserPath() const { return settings_.browser_path; }
  bool Configured() const { return settings_.configured; }
  // For the settings dialog, the only writer besides the set-up.
  FrontEndSettings& settings() { return settings_; }

  Env& env() const { return *context_.env; }
  ProgramStarter& starter() const { return *context_.starter; }
  const std::string& module_path() const { return context_.module_path; }
  // ProgramFilePath for this run: `name` (e.g. "/zevro.ini") beside the
  // executable.
  LocatedPath ProgramFile(std::string_view name) const;

 private:
  // The two commands that start programs, while Configured is clear: the
  // request to configure (text "Configureer alsjeblieft Zevro !!", caption
  // "Zevro", type MB_OK | MB_ICONHAND | MB_ICONASTERISK, owned by this
  // window), then OpenSettings with `msg`.
  void AskToConfigure(RTMessage msg);

  FrontEndContext context_;
  FrontEndSettings settings_;
  // ClipboardText, UrlToRemove and the one search of the run, kept from one
  // press of "&Wis URL" to the next.
  RemoveUrlState remove_url_state_;
};

}  // namespace zevro

#endif  // ZEVRO_FRONTEND_DIALOGS_CACHE_WINDOW_H_
