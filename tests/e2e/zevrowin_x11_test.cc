// zevrowin on a real X server: Xvfb on a free display, started and stopped
// here, and zevrowin from an installed program directory. Each of the seven
// buttons is clicked with the mouse (xdotool) where it is drawn, and what
// follows is checked: the settings dialog, the scan with its wait dialog
// closing by itself, the browser (a stand-in) getting the report's path, the
// removal dialog, help, about, and the program's end.
//
// The controls' places come from the same templates, made by this process
// as a client of the same display (so with the same fonts and base units);
// the windows' places come from the X server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QThread>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/resources/resources.h"
#include "platform/gui/dialog.h"
#include "platform/gui/help_link.h"
#include "platform/gui/qt_bridge.h"
#include "tests/support/files.h"
#include "tests/support/help_viewers.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace zevro {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 30000;

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Output of a shell command, and whether it exited with 0.
std::optional<std::string> Output(const std::string& command) {
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
  int status = pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

// Starts `argv` with `env` added to ours; the process id, or -1.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<std::string> environment = env;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  std::vector<char*> args, envs;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) envs.push_back(const_cast<char*>(e.c_str()));
  envs.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), envs.data()) != 0) return -1;
  return pid;
}

// Lets this process's events run (the clipboard is served from here)
// until `done` or the time is up.
bool WaitFor(const std::function<bool()>& done, int timeout_ms = kWaitMs) {
  QDeadlineTimer deadline(timeout_ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
  return true;
}

// The shown top-level windows whose caption is exactly `caption`.
std::vector<std::string> Windows(const std::string& caption) {
  std::vector<std::string> ids;
  std::optional<std::string> out =
      Output("xdotool search --onlyvisible --name " + Quote("^" + caption + "$"));
  std::istringstream lines(out.value_or(""));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) ids.push_back(line);
  }
  return ids;
}

// Where the window's client area lies on the screen.
std::optional<QPoint> Origin(const std::string& window) {
  std::optional<std::string> out = Output("xdotool getwindowgeometry --shell " + window);
  if (!out) return std::nullopt;
  int x = -1, y = -1;
  std::istringstream lines(*out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("X=")) x = std::stoi(line.substr(2));
    if (line.starts_with("Y=")) y = std::stoi(line.substr(2));
  }
  if (x < 0 || y < 0) return std::nullopt;
  return QPoint(x, y);
}

class ZevrowinX11Test : public testing::Test {
 protected:
  void TearDown() override {
    app_.reset();
    if (help_ != "") {
      SendHelpRequest(help_, kHelpQuit);
      KillHelpViewersOf(help_);
    }
    if (zevrowin_ > 0 && kill(zevrowin_, 0) == 0) {
      kill(zevrowin_, SIGKILL);
      waitpid(zevrowin_, nullptr, 0);
    }
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
    temp_.reset();
  }

  // Starts Xvfb on a display number it picks itself as free; the number,
  // or nullopt with `why` filled in.
  std::optional<int> StartXvfb(std::string& why) {
    if (!Output("command -v Xvfb")) {
      why = "Xvfb is not installed (Debian's xvfb)";
      return std::nullopt;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    xvfb_ = Spawn(
        {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
        {}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char buf[16];
    while (number.find('\n') == std::string::npos && poll(&wait, 1, kWaitMs) == 1) {
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (xvfb_ < 0 || number.empty() || number.find('\n') == std::string::npos) {
      why = "Xvfb did not start";
      return std::nullopt;
    }
    return std::stoi(number);
  }

  // The centre of control `id` of `template_name`, in its window.
  QPoint Centre(std::string_view template_name, int id) {
    TDialog dialog(nullptr, template_name);
    EXPECT_TRUE(dialog.Create());
    QWidget* control = GetDlgItem(dialog, id);
    EXPECT_NE(control, nullptr);
    QPoint centre = control == nullptr ? QPoint() : control->geometry().center();
    dialog.Destroy();
    return centre;
  }

  // Clicks control `id` of `template_name` in `window` with the mouse.
  bool Click(const std::string& window, std::string_view template_name, int id) {
    std::optional<QPoint> origin = Origin(window);
    if (!origin) return false;
    QPoint at = *origin + Centre(template_name, id);
    return Output("xdotool mousemove --sync " + std::to_string(at.x()) + " " +
                  std::to_string(at.y()) + " click 1")
        .has_value();
  }

  // The one window with `caption` besides those in `known`, once it shows.
  std::optional<std::string> NewWindow(const std::string& caption,
                                       const std::vector<std::string>& known = {}) {
    std::optional<std::string> found;
    WaitFor([&] {
      for (const std::string& id : Windows(caption)) {
        if (std::find(known.begin(), known.end(), id) == known.end()) found = id;
      }
      return found.has_value();
    });
    return found;
  }

  bool Gone(const std::string& caption, const std::string& window) {
    return WaitFor([&] {
      std::vector<std::string> ids = Windows(caption);
      return std::find(ids.begin(), ids.end(), window) == ids.end();
    });
  }

  pid_t xvfb_ = -1;
  pid_t zevrowin_ = -1;
  std::optional<TempDir> temp_;
  fs::path root_;
  std::string help_;
  std::unique_ptr<QApplication> app_;
  int argc_ = 1;
  char name_[16] = "zevrowin_x11";
  char* argv_[2] = {name_, nullptr};
};

TEST_F(ZevrowinX11Test, SevenButtonsByMouse) {
  std::string why;
  std::optional<int> display = StartXvfb(why);
  if (!display) GTEST_SKIP() << "no X server for this test: " << why;
  ASSERT_TRUE(Output("command -v xdotool")) << "xdotool is missing (Debian's xdotool)";
  const std::string display_name = ":" + std::to_string(*display);

  // The installed program directory, a copy of the demo cache, and a
  // stand-in browser that records its arguments beside itself.
  temp_.emplace("zevrowin_x11_");
  ASSERT_FALSE(temp_->path().empty());
  root_ = temp_->path();
  const fs::path program = root_ / "program";
  ASSERT_TRUE(Output(Quote(ZEVRO_CMAKE_COMMAND) + " --install " + Quote(ZEVRO_BUILD_DIR) +
                     " --prefix " + Quote(program.string())));
  const fs::path cache = root_ / "cache";
  fs::copy(ZEVRO_DEMO_CACHE, cache, fs::copy_options::recursive);
  const fs::path browser = root_ / "browser" / "netscape";
  fs::create_directories(browser.parent_path());
  fs::copy_file(ZEVRO_LAUNCH_RECORDER, browser);
  std::ofstream(program / "zevro.ini", std::ios::binary)
      << "[Zevro]\r\nCache Directory=" << cache.string()
      << "\r\nResult Directory=" << program.string() << "\r\nRun Netscape=" << browser.string()
      << "\r\n";
  help_ = (program / "zevro.hlp").string();

  // This process on the same display, for the templates' places and the
  // clipboard.
  setenv("DISPLAY", display_name.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  app_ = std::make_unique<QApplication>(argc_, argv_);
  RegisterZevroResources();

  zevrowin_ =
      Spawn({(program / "zevrowin").string()}, {"DISPLAY=" + display_name, "QT_QPA_PLATFORM=xcb"});
  ASSERT_GT(zevrowin_, 0);
  std::optional<std::string> main = NewWindow("Zevro 1.0");
  ASSERT_TRUE(main) << "the main window did not show";

  // "&Instellen": the settings dialog; its "&Annuleren" closes it.
  ASSERT_TRUE(Click(*main, kCacheName, kOpenSettingsButton));
  std::optional<std::string> settings = NewWindow("Zevro - Instellen");
  ASSERT_TRUE(settings) << "no settings dialog";
  ASSERT_TRUE(Click(*settings, kConfigurationTemplate, IDCANCEL));
  EXPECT_TRUE(Gone("Zevro - Instellen", *settings));

  // "&Begin onderzoek": the wait dialog shows and closes by itself once the
  // scan is done.
  ASSERT_TRUE(Click(*main, kCacheName, kStartScanButton));
  std::optional<std::string> wait = NewWindow("Zevro 1.0", {*main});
  ASSERT_TRUE(wait) << "no wait dialog";
  EXPECT_TRUE(Gone("Zevro 1.0", *wait)) << "the wait dialog stayed";
  EXPECT_FALSE(fs::exists(program / "zevro.pro"));
  std::optional<std::string> report = ReadFileIfThere(program / "result.htm");
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->ends_with("</PRE></BODY></HTML>\r\n"));

  // "Draai &Netscape": the browser gets the report's path.
  ASSERT_TRUE(Click(*main, kCacheName, kRunBrowserButton));
  const fs::path record = browser.string() + ".args";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(record); })) << "the browser did not start";
  EXPECT_EQ(ReadFileIfThere(record), (program / "result.htm").string() + '\0');

  // "&Wis URL" with a URL of the scan on the clipboard: the removal dialog;
  // its "Ja" deletes the URL's cached file. The URL: the first line of the
  // index file whose cached file is there and whose URL is plain.
  const std::string index = ReadFile(cache / "fat.db");
  std::istringstream lines(ReadFile(program / "zevro.dat"));
  std::string url, local;
  for (std::string line; std::getline(lines, line) && url.empty();) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    size_t at = std::stoul(line.substr(0, space)) - 1;
    std::string text = index.substr(at, index.find('\0', at) - at);
    std::string name = line.substr(space + 1);
    if (text.size() < 60 && text.find_first_of("&\"<>") == std::string::npos &&
        fs::exists(cache / name)) {
      url = text;
      local = name;
    }
  }
  ASSERT_FALSE(url.empty());
  QApplication::clipboard()->setText(QString::fromStdString(url));
  ASSERT_TRUE(Click(*main, kCacheName, kRemoveUrlButton));
  std::optional<std::string> removal = NewWindow("Wis URL");
  ASSERT_TRUE(removal) << "no removal dialog";
  ASSERT_TRUE(Click(*removal, kRemoveUrlTemplate, IDOK));
  EXPECT_TRUE(Gone("Wis URL", *removal));
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(cache / local); })) << local << " of " << url;

  // "&Help": the viewer; a second press brings the same one up.
  ASSERT_TRUE(Click(*main, kCacheName, kHelpButton));
  std::optional<std::string> viewer = NewWindow("Zevro Help");
  ASSERT_TRUE(viewer) << "no help viewer";
  // Moved aside, as a user would, so that it does not cover the buttons.
  ASSERT_TRUE(Output("xdotool windowmove --sync " + *viewer + " 700 300"));
  ASSERT_TRUE(WaitFor([&] { return SendHelpRequest(help_, kHelpShow); }));
  ASSERT_TRUE(Click(*main, kCacheName, kHelpButton));
  WaitFor([] { return false; }, 500);
  EXPECT_EQ(Windows("Zevro Help"), std::vector<std::string>{*viewer});
  EXPECT_EQ(HelpViewersOf(help_).size(), 1u);

  // "&About...": the about box; its "Ok" closes it.
  ASSERT_TRUE(Click(*main, kCacheName, kAboutButton));
  std::optional<std::string> about = NewWindow("Zevro 1.0", {*main});
  ASSERT_TRUE(about) << "no about box";
  ASSERT_TRUE(Click(*about, kAboutBoxTemplate, IDOK));
  EXPECT_TRUE(Gone("Zevro 1.0", *about));

  // "&Einde": the program ends; the help viewer stays open.
  ASSERT_TRUE(Click(*main, kCacheName, IDOK));
  int status = -1;
  ASSERT_TRUE(WaitFor([&] { return waitpid(zevrowin_, &status, WNOHANG) == zevrowin_; }))
      << "zevrowin did not end";
  zevrowin_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(Windows("Zevro Help"), std::vector<std::string>{*viewer});
}

}  // namespace
}  // namespace zevro
