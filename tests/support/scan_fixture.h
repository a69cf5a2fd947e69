// The front end of front_end_fixture.h with what the two program-starting
// commands need: a fake starter that records each start and answers with a
// chosen result, a configured program directory, copies of programs in it,
// a record of the dialogs that commands open, and control of a stand-in
// scanner started from the program directory.
#ifndef ZEVRO_TESTS_SUPPORT_SCAN_FIXTURE_H_
#define ZEVRO_TESTS_SUPPORT_SCAN_FIXTURE_H_

#include <gtest/gtest.h>
#include <signal.h>

#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontend/dialogs/zevro_app.h"
#include "platform/gui/qt_bridge.h"
#include "platform/program_start.h"
#include "tests/support/front_end_fixture.h"
#include "tests/support/gui_input.h"

namespace zevro {

// Records every start and returns `result`. At each start it notes the size
// of `watched_file` (nullopt when it does not exist).
class RecordingStarter final : public ProgramStarter {
 public:
  struct Start {
    std::string program;
    std::vector<std::string> arguments;
    std::optional<uintmax_t> watched_size;
  };

  uint16_t WinExec(const std::string& program, const std::vector<std::string>& arguments,
                   unsigned show) override {
    EXPECT_EQ(show, SW_SHOWNORMAL);
    std::error_code error;
    std::optional<uintmax_t> size;
    if (!watched_file.empty() && std::filesystem::exists(watched_file, error)) {
      size = std::filesystem::file_size(watched_file, error);
    }
    starts.push_back({program, arguments, size});
    return result;
  }

  uint16_t result = 40;
  std::string watched_file;
  std::vector<Start> starts;
};

// A stand-in copied into the program directory as `path`, run with no
// arguments: it writes its process id to PATH.go.pid and waits for PATH.go.
// The destructor tells it to end and waits (bounded) until it has.
class StandIn {
 public:
  explicit StandIn(std::string path) : path_(std::move(path)) {}
  ~StandIn() {
    Release();
    if (pid_ > 0) {
      PumpMessagesUntil([&] { return kill(pid_, 0) != 0; }, 30000);
    }
  }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  // Lets messages run until the stand-in has written its id; false when it
  // has not started within a generous bound.
  bool WaitStarted() {
    const std::string pid_file = path_ + ".go.pid";
    if (!PumpMessagesUntil([&] { return std::filesystem::exists(pid_file); }, 30000)) return false;
    std::ifstream(pid_file) >> pid_;
    return pid_ > 0;
  }
  bool Running() const { return pid_ > 0 && kill(pid_, 0) == 0; }
  // Tells it to go on: the waiter ends, the marker remover deletes the
  // marker and ends.
  void Release() { std::ofstream(path_ + ".go") << "go"; }

 private:
  std::string path_;
  pid_t pid_ = 0;
};

class ScanTest : public FrontEndTest {
 protected:
  // The application with its main window, starting programs through
  // `starter` (the real one when nullptr).
  TCacheWindow& StartWith(ProgramStarter* starter) {
    FrontEndContext context{&PosixEnv(), dir_.module_path()};
    if (starter != nullptr) context.starter = starter;
    app_ = std::make_unique<TZevroApp>(argc_, argv_, std::move(context));
    EXPECT_TRUE(app_->InitInstance());
    return *app_->cache_window();
  }

  // A settings file naming the cache directory DIR/cache, the result
  // directory `result` (the program directory when empty) and `browser`.
  void Configure(const std::string& browser, std::string result = "") {
    std::string cache = dir_.MakeDirectory("cache");
    if (result.empty()) result = dir_.dir();
    dir_.Write("zevro.ini", "[Zevro]\r\nCache Directory=" + cache + "\r\nResult Directory=" +
                                result + "\r\nRun Netscape=" + browser + "\r\n");
  }

  // Copies `program` into the program directory (or below it) as `name`,
  // keeping its permissions; returns the copy's path.
  std::string CopyProgram(const std::string& program, const std::string& name) {
    std::filesystem::path to = dir_.path() / name;
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(program, to, std::filesystem::copy_options::overwrite_existing);
    return to.string();
  }

  std::string marker_path() const { return dir_.dir() + "/zevro.pro"; }
  std::string scanner_path() const { return dir_.dir() + "/zevscan"; }

  // Records the template names of the dialogs that ExecDialog runs, handing
  // each to `drive` first. Removed again by TearDown.
  void WatchDialogs(std::function<void(TDialog&)> drive = {}) {
    SetExecDialogHook([this, drive](TDialog& dialog) {
      dialogs_.push_back(dialog.TemplateName());
      if (drive) drive(dialog);
    });
  }

  // The end code a modal dialog was ended with, as its widget holds it.
  static int EndCodeOf(const TDialog& dialog) {
    auto* widget = qobject_cast<QDialog*>(WidgetOf(dialog));
    return widget != nullptr ? widget->result() : -1;
  }

  std::vector<std::string> dialogs_;
};

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_SCAN_FIXTURE_H_
