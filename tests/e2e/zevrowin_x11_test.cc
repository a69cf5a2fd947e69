// zevrowin on a real X server: Xvfb on a free display, started and stopped
// here, without a window manager and with openbox, and zevrowin from an
// installed program directory. The user's input is real: mouse clicks
// (xdotool) where a control is drawn, and keys with the pointer away from
// every window. Checked is what a user sees: the windows that come and go,
// where they lie, which window has the keyboard, and what the window
// manager drew.
//
// The controls' places come from the same templates, made by this process
// as a client of the same display (so with the same fonts and base units);
// the windows' places come from the X server.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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
#include "tests/support/x11_session.h"

namespace zevro {
namespace {

namespace fs = std::filesystem;

// Lets this process's events run (the clipboard is served from here)
// between two looks at the X server.
void RunEvents() {
  QApplication::processEvents(QEventLoop::AllEvents, 20);
  QThread::msleep(10);
}

// Waits for `done` while this process's events run.
bool WaitFor(const std::function<bool()>& done, int timeout_ms = kX11WaitMs) {
  return WaitUntil(done, timeout_ms, RunEvents);
}

enum class WindowManager { kNone, kOpenbox };

std::string NameOf(const testing::TestParamInfo<WindowManager>& param) {
  return param.param == WindowManager::kNone ? "NoWindowManager" : "Openbox";
}

class ZevrowinX11Test : public testing::TestWithParam<WindowManager> {
 protected:
  void SetUp() override {
    x_.emplace();
    std::string why;
    if (!x_->Start(GetParam() == WindowManager::kOpenbox, &why)) {
      GTEST_SKIP() << "no X server for this test: " << why;
    }
    ASSERT_TRUE(x_->Run("command -v xprop && command -v xwininfo"))
        << "xprop and xwininfo are missing (Debian's x11-utils)";

    // The installed program directory, a copy of the demo cache, and a
    // stand-in browser that records its arguments beside itself.
    temp_.emplace("zevrowin_x11_");
    ASSERT_FALSE(temp_->path().empty());
    root_ = temp_->path();
    program_ = root_ / "program";
    ASSERT_TRUE(x_->Run(ShellQuote(ZEVRO_CMAKE_COMMAND) + " --install " +
                        ShellQuote(ZEVRO_BUILD_DIR) + " --prefix " +
                        ShellQuote(program_.string())));
    cache_ = root_ / "cache";
    fs::copy(ZEVRO_DEMO_CACHE, cache_, fs::copy_options::recursive);
    browser_ = root_ / "browser" / "netscape";
    fs::create_directories(browser_.parent_path());
    fs::copy_file(ZEVRO_LAUNCH_RECORDER, browser_);
    std::ofstream(program_ / "zevro.ini", std::ios::binary)
        << "[Zevro]\r\nCache Directory=" << cache_.string()
        << "\r\nResult Directory=" << program_.string() << "\r\nRun Netscape=" << browser_.string()
        << "\r\n";
    help_ = (program_ / "zevro.hlp").string();

    // This process on the same display, for the templates' places, the
    // clipboard and what the screen shows.
    setenv("DISPLAY", x_->display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    app_ = std::make_unique<QApplication>(argc_, argv_);
    RegisterZevroResources();
  }

  void TearDown() override {
    app_.reset();
    if (help_ != "") {
      SendHelpRequest(help_, kHelpQuit);
      KillHelpViewersOf(help_);
    }
    for (pid_t pid : {zevrowin_, box_}) {
      if (pid > 0 && kill(pid, 0) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
    x_.reset();
    temp_.reset();
  }

  // Starts zevrowin and gives its main window.
  std::optional<std::string> StartZevrowin() {
    zevrowin_ = SpawnProgram({(program_ / "zevrowin").string()},
                             {"DISPLAY=" + x_->display(), "QT_QPA_PLATFORM=xcb"});
    if (zevrowin_ <= 0) return std::nullopt;
    return NewWindow("Zevro 1.0");
  }

  // Waits for zevrowin to end; its exit status, or -1.
  int ZevrowinStatus() {
    int status = -1;
    if (!WaitFor([&] { return waitpid(zevrowin_, &status, WNOHANG) == zevrowin_; })) return -1;
    zevrowin_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    const QPoint at = Centre(template_name, id);
    return x_->Click(window, at.x(), at.y());
  }

  // Presses keys ("alt+a", "Escape") with the pointer over no window: they
  // go wherever the keyboard focus is.
  bool Key(const std::string& keys) { return x_->Press(keys); }

  // The shown windows whose caption is exactly `caption`.
  std::vector<std::string> Windows(const std::string& caption) const {
    return x_->Windows("^" + caption + "$");
  }

  // The one window with `caption` besides those in `known`, once it shows.
  std::optional<std::string> NewWindow(const std::string& caption,
                                       const std::vector<std::string>& known = {}) {
    return x_->WaitForWindow("^" + caption + "$", known, RunEvents);
  }

  bool Gone(const std::string& caption, const std::string& window) {
    return WaitFor([&] {
      std::vector<std::string> ids = Windows(caption);
      return std::find(ids.begin(), ids.end(), window) == ids.end();
    });
  }

  // The help viewer's frame lies wholly on the screen and leaves the main
  // window's frame free.
  void ExpectBeside(const std::string& viewer, const std::string& main) {
    std::optional<ScreenArea> help, owner;
    // Placed (by itself or its window manager) once it is framed.
    WaitFor([&] { return (help = x_->Frame(viewer)) && (owner = x_->Frame(main)); });
    ASSERT_TRUE(help && owner);
    EXPECT_FALSE(help->Overlaps(*owner))
        << "viewer " << help->x << "," << help->y << " " << help->width << "x" << help->height
        << " over the main window " << owner->x << "," << owner->y << " " << owner->width << "x"
        << owner->height;
    EXPECT_TRUE(help->Inside(x_->Screen())) << help->x << "," << help->y;
  }

  // Whether `window` has the keyboard focus, once it has it.
  bool HasFocus(const std::string& window) { return x_->WaitForFocus(window, RunEvents); }

  std::optional<X11Session> x_;
  pid_t zevrowin_ = -1;
  pid_t box_ = -1;
  std::optional<TempDir> temp_;
  fs::path root_, program_, cache_, browser_;
  std::string help_;
  std::unique_ptr<QApplication> app_;
  int argc_ = 1;
  char name_[16] = "zevrowin_x11";
  char* argv_[2] = {name_, nullptr};
};

// Each of the seven buttons is clicked with the mouse where it is drawn,
// and what follows is checked: the settings dialog, the scan with its wait
// dialog closing by itself, the browser (a stand-in) getting the report's
// path, the removal dialog, help (beside the main window), about, and the
// program's end.
TEST_P(ZevrowinX11Test, SevenButtonsByMouse) {
  std::optional<std::string> main = StartZevrowin();
  ASSERT_TRUE(main) << "the main window did not show";
  const fs::path& program = program_;
  const fs::path& cache = cache_;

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
  const fs::path record = browser_.string() + ".args";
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

  // "&Help": the viewer, beside the main window and on the screen; a second
  // press brings the same one up.
  ASSERT_TRUE(Click(*main, kCacheName, kHelpButton));
  std::optional<std::string> viewer = NewWindow("Zevro Help");
  ASSERT_TRUE(viewer) << "no help viewer";
  ExpectBeside(*viewer, *main);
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
  EXPECT_EQ(ZevrowinStatus(), 0);
  EXPECT_EQ(Windows("Zevro Help"), std::vector<std::string>{*viewer});
}

// The keyboard alone, with the pointer over no window: the main window has
// the focus from the start and gets it back whenever a window it owns
// closes (about box, settings dialog, message box), so Alt and a letter
// press its buttons, with or without a window manager.
TEST_P(ZevrowinX11Test, TheKeyboardReachesTheMainWindowAtStartAndAfterEachDialog) {
  std::optional<std::string> main = StartZevrowin();
  ASSERT_TRUE(main) << "the main window did not show";
  EXPECT_TRUE(HasFocus(*main)) << "the main window did not take the keyboard at start";

  struct Step {
    const char* keys;          // pressed in the main window
    const char* caption;       // of the window they open
    const char* closing_keys;  // pressed in that window
  } steps[] = {
      {"alt+a", "Zevro 1.0", "Escape"},          // the about box
      {"alt+i", "Zevro - Instellen", "Escape"},  // the settings dialog
      // "&Wis URL" with nothing on the clipboard: the message box.
      {"alt+w", "Foutje !", "Return"},
      {"alt+a", "Zevro 1.0", "Return"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.keys) + " then " + step.closing_keys);
    ASSERT_TRUE(Key(step.keys));
    std::optional<std::string> window = NewWindow(step.caption, {*main});
    ASSERT_TRUE(window) << "the keys did not reach the main window";
    EXPECT_TRUE(HasFocus(*window)) << "the new window did not take the keyboard";
    ASSERT_TRUE(Key(step.closing_keys));
    EXPECT_TRUE(Gone(step.caption, *window));
    EXPECT_TRUE(HasFocus(*main)) << "the main window did not get the keyboard back";
  }
  // "&Einde".
  ASSERT_TRUE(Key("alt+e"));
  EXPECT_EQ(ZevrowinStatus(), 0);
}

// "&Help" opens the viewer beside the main window, on the screen: right of
// it, and left of it when the main window lies at the screen's right edge.
TEST_P(ZevrowinX11Test, HelpOpensBesideTheMainWindow) {
  std::optional<std::string> main = StartZevrowin();
  ASSERT_TRUE(main) << "the main window did not show";
  for (int x : {20, kX11ScreenWidth - 360}) {
    SCOPED_TRACE("the main window at x " + std::to_string(x));
    ASSERT_TRUE(x_->Run("xdotool windowmove --sync " + *main + " " + std::to_string(x) + " 300"));
    ASSERT_TRUE(Click(*main, kCacheName, kHelpButton));
    std::optional<std::string> viewer = NewWindow("Zevro Help");
    ASSERT_TRUE(viewer) << "no help viewer";
    ExpectBeside(*viewer, *main);
    // Closed again, so that the next press opens a new one.
    ASSERT_TRUE(SendHelpRequest(help_, kHelpQuit) || !HelpViewersOf(help_).empty());
    ASSERT_TRUE(Gone("Zevro Help", *viewer));
    ASSERT_TRUE(WaitFor([&] { return HelpViewersOf(help_).empty(); }));
  }
}

// The columns of `image` that hold ink: a pixel unlike the colour that its
// row holds most (the title bar's background, a gradient from top to
// bottom); the first and the last, or nullopt for none.
std::optional<std::pair<int, int>> InkColumns(const QImage& image) {
  std::optional<std::pair<int, int>> ink;
  for (int y = 0; y < image.height(); ++y) {
    std::map<QRgb, int> counts;
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    const QRgb background =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
          return a.second < b.second;
        })->first;
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == background) continue;
      ink = ink ? std::pair(std::min(ink->first, x), std::max(ink->second, x)) : std::pair(x, x);
    }
  }
  return ink;
}

// A message box of zevmsgbox under openbox: the caption's text in the title
// bar that openbox drew, read from the screen. The label is openbox's own
// window in the title bar, the second of its shown windows from the left
// (its title layout "NLIMC": icon, label, iconify, maximize, close).
class CaptionTest : public ZevrowinX11Test {
 protected:
  // The picture of the caption of the box (`caption`, `text`), shown until
  // the picture is taken.
  std::optional<QImage> CaptionOf(const std::string& caption, const std::string& text) {
    box_ = SpawnProgram({(program_ / "zevmsgbox").string(), caption, text, "16"},
                        {"DISPLAY=" + x_->display(), "QT_QPA_PLATFORM=xcb"});
    std::optional<std::string> box = NewWindow(caption);
    std::optional<QImage> picture;
    if (box && HasFocus(*box) && WaitFor([&] { return x_->Frame(*box).has_value(); })) {
      std::optional<ScreenArea> label = Label(*box);
      // Drawn once openbox has had its events: the same picture twice.
      QImage last;
      WaitFor([&] {
        if (!label) return true;
        QImage now = QGuiApplication::primaryScreen()
                         ->grabWindow(0, label->x, label->y, label->width, label->height)
                         .toImage();
        const bool same = !last.isNull() && now == last && InkColumns(now).has_value();
        last = now;
        return same;
      });
      if (label) picture = last;
    }
    kill(box_, SIGKILL);
    waitpid(box_, nullptr, 0);
    box_ = -1;
    if (box) Gone(caption, *box);
    return picture;
  }

 private:
  struct Child {
    std::string id;
    ScreenArea area;
  };
  // The shown child windows of `window`, each with its place on the screen;
  // `top` tells whether its parent is the root window.
  std::vector<Child> Children(const std::string& window, std::string* parent = nullptr,
                              bool* top = nullptr) {
    std::vector<Child> children;
    std::istringstream lines(x_->Run("xwininfo -children -id " + window).value_or(""));
    for (std::string line; std::getline(lines, line);) {
      if (line.find("Parent window id:") != std::string::npos) {
        if (top != nullptr) *top = line.find("(the root window)") != std::string::npos;
        if (parent != nullptr) std::istringstream(line.substr(line.find(':') + 1)) >> *parent;
        continue;
      }
      std::istringstream words(line);
      std::string id;
      if (!(words >> id) || !id.starts_with("0x")) continue;
      const std::string info = x_->Run("xwininfo -id " + id).value_or("");
      if (info.find("IsViewable") == std::string::npos) continue;
      auto value = [&](const std::string& name) {
        const size_t at = info.find(name);
        return at == std::string::npos ? 0 : std::stoi(info.substr(at + name.size()));
      };
      children.push_back({id,
                          {value("Absolute upper-left X:"), value("Absolute upper-left Y:"),
                           value("Width:"), value("Height:")}});
    }
    return children;
  }

  // Where the label of `box`'s title bar lies on the screen.
  std::optional<ScreenArea> Label(const std::string& box) {
    // The frame: the ancestor of the box that is a child of the root.
    std::string frame = box;
    for (int depth = 0;; ++depth) {
      std::string parent;
      bool top = false;
      Children(frame, &parent, &top);
      if (top) break;
      if (parent.empty() || depth == 8) return std::nullopt;
      frame = parent;
    }
    // The title bar: the frame's shown child with the most shown children.
    std::vector<Child> title;
    for (const Child& child : Children(frame)) {
      std::vector<Child> inner = Children(child.id);
      if (inner.size() > title.size()) title = inner;
    }
    std::sort(title.begin(), title.end(),
              [](const Child& a, const Child& b) { return a.area.x < b.area.x; });
    if (title.size() != 5) return std::nullopt;
    return title[1].area;
  }
};

// "Foutje !" over a short text shows whole: the caption's ink in the box's
// title bar is the ink of the same caption in the title bar of a box that
// is wide anyway, pixel for pixel (a cut caption, "Fo… e !", can be nearly
// as wide).
TEST_P(CaptionTest, ACaptionShowsWholeInTheTitleBarOfAShortBox) {
  const std::optional<QImage> whole = CaptionOf(
      "Foutje !", "Een melding die zo lang is dat het kader breed genoeg is voor elke titel.");
  ASSERT_TRUE(whole) << "no caption to read";
  const std::optional<std::pair<int, int>> full = InkColumns(*whole);
  ASSERT_TRUE(full);
  for (const char* text : {"foutje 5", "foutje 11", "x"}) {
    SCOPED_TRACE(text);
    const std::optional<QImage> shown = CaptionOf("Foutje !", text);
    ASSERT_TRUE(shown) << "no caption to read";
    const std::optional<std::pair<int, int>> ink = InkColumns(*shown);
    ASSERT_TRUE(ink);
    const int width = full->second - full->first + 1;
    EXPECT_EQ(ink->second - ink->first + 1, width) << "the caption is cut";
    EXPECT_EQ(shown->height(), whole->height());
    EXPECT_TRUE(shown->copy(ink->first, 0, width, shown->height()) ==
                whole->copy(full->first, 0, width, whole->height()))
        << "the caption shows other letters";
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, CaptionTest, testing::Values(WindowManager::kOpenbox),
                         NameOf);

INSTANTIATE_TEST_SUITE_P(WindowManagers, ZevrowinX11Test,
                         testing::Values(WindowManager::kNone, WindowManager::kOpenbox), NameOf);

}  // namespace
}  // namespace zevro
