// zevview on a real X server, driven as a user drives it: Xvfb with and
// without openbox, the built program started as a user starts it (also in
// a network namespace of its own, which has no network at all), and every
// step by mouse and key input through xdotool. What the program shows is
// read from outside: its window title (which names what the preview
// shows), the pixels of its window, and the files it writes, compared with
// what the built zevexport writes for the same cache.
//
// Where a control lies is asked of a twin: the same window class made in
// this process on the same display, at the same size, with the same cache.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTableView>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QToolBar>
#include <QToolTip>
#include <QTranslator>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "exporter/common/iso_date.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_locales.h"
#include "tests/support/tree_listing.h"
#include "tests/support/x11_session.h"
#include "tools/dbcache/used_cache.h"
#include "viewer/main_window.h"
#include "viewer/record_model.h"

namespace zevro::viewer {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kWarcDate = 883612800;  // 1998-01-01T00:00:00Z
constexpr char kWelkom[] = "http://www.gids.example/gids/welkom.htm";
constexpr char kAmsterdam[] = "http://www.gids.example/gids/steden/amsterdam.htm";
constexpr char kUnknown[] = "http://www.gids.example/gids/steden/onbekend.htm";
constexpr char kCafe[] = "http://www.gids.example/gids/cafe.htm";
constexpr char kLogo[] = "http://www.gids.example/gids/plaatjes/logo.gif";
// The logo's colour and size (tools/dbcache/linked_site.cc).
constexpr QRgb kLogoColour = qRgb(0x20, 0x60, 0xC0);
constexpr int kLogoWidth = 40;
constexpr int kLogoHeight = 20;

// A regular expression that matches `text` as it is.
std::string Literal(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// Whether `image` holds a block of `colour` at least `width` x `height`.
bool HoldsBlock(const QImage& image, QRgb colour, int width, int height) {
  for (int y = 0; y + height <= image.height(); ++y) {
    for (int x = 0; x + width <= image.width(); ++x) {
      if (image.pixel(x, y) != colour) continue;
      bool whole = true;
      for (int dy = 0; dy < height && whole; ++dy) {
        for (int dx = 0; dx < width && whole; ++dx) whole = image.pixel(x + dx, y + dy) == colour;
      }
      if (whole) return true;
    }
  }
  return false;
}

struct Journey {
  bool window_manager;
  bool no_network;
};

std::string NameOf(const testing::TestParamInfo<Journey>& info) {
  return std::string(info.param.window_manager ? "Openbox" : "NoWindowManager") +
         (info.param.no_network ? "NoNetwork" : "");
}

class ViewerOnX11 : public testing::Test {
 protected:
  explicit ViewerOnX11(Journey journey) : journey_(journey) {}
  void SetUp() override {
    ZEVRO_SKIP_WITHOUT_DB185();
    std::string why;
    if (!session_.Start(journey_.window_manager, &why)) GTEST_SKIP() << why;
    if (journey_.no_network) {
      prefix_ = {"unshare", geteuid() == 0 ? "-n" : "-rn", "--"};
      if (system("unshare -rn true 2>/dev/null || unshare -n true 2>/dev/null") != 0) {
        GTEST_SKIP() << "no network namespace can be made here (unshare -n)";
      }
    }
    ASSERT_FALSE(temp_.path().empty());
    dbcache::UsedCacheOptions used;
    used.records = 200;
    used.linked_site = true;
    std::string error;
    ASSERT_TRUE(dbcache::WriteUsedCache(cache_.string(), used, &error)) << error;
    hostile_ = MakeHostilePage();
    ASSERT_FALSE(hostile_.empty());
    // The smallest and the largest records by their size.
    const std::vector<nlohmann::json> listing = Listing();
    const auto [least, most] = std::minmax_element(
        listing.begin(), listing.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
          return a["content_length"] < b["content_length"];
        });
    for (const nlohmann::json& record : listing) {
      if (record["content_length"] == (*least)["content_length"]) smallest_.insert(record["url"]);
      if (record["content_length"] == (*most)["content_length"]) largest_.insert(record["url"]);
    }
    for (const char* folder : {"home", "config", "bin", "out", "reference", "tmp"}) {
      fs::create_directories(root_ / folder);
    }
    fs::copy_file(ZEVRO_LAUNCH_RECORDER, root_ / "bin" / "xdg-open");
    cache_before_ = ListTree(cache_);

    setenv("DISPLAY", session_.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }

  void TearDown() override {
    twin_.reset();
    app_.reset();
    if (viewer_ > 0 && kill(viewer_, 0) == 0) {
      kill(viewer_, SIGKILL);
      waitpid(viewer_, nullptr, 0);
    }
  }

  // The records as zevexport lists them, one JSON object each.
  std::vector<nlohmann::json> Listing(const std::string& options = "") {
    const std::string out = (root_ / "listing.json").string();
    EXPECT_EQ(system((ShellQuote(ZEVEXPORT_PATH) + " list --format json " + options + " " +
                      ShellQuote(cache_.string()) + " > " + ShellQuote(out))
                         .c_str()),
              0);
    std::vector<nlohmann::json> records;
    std::istringstream lines(ReadFile(out));
    for (std::string line; std::getline(lines, line);)
      records.push_back(nlohmann::json::parse(line));
    return records;
  }

  // Makes the cached file of the first page outside the linked site
  // hostile (tables nested thousands deep); its address.
  std::string MakeHostilePage() {
    std::string deep;
    for (int i = 0; i < 3000; ++i) deep += "<table><tr><td>";
    for (const nlohmann::json& record : Listing()) {
      const std::string url = record["url"];
      if (record["content_type"] == "text/html" && record["file_exists"] == true &&
          url.find("gids.example") == std::string::npos) {
        for (const auto& entry : fs::directory_iterator(cache_)) {
          if (QString::fromStdString(entry.path().filename().string())
                  .compare(QString::fromStdString(record["local_name"]), Qt::CaseInsensitive) ==
              0) {
            WriteFile(entry.path(), deep);
            return url;
          }
        }
      }
    }
    return {};
  }

  void Idle() {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
  std::function<void()> Idler() {
    return [this] { Idle(); };
  }

  // Starts zevview with `args` as a user does, with a stand-in browser, in
  // the locale `lang`.
  void StartViewer(const std::vector<std::string>& args, const std::string& lang = kEnglishLocale) {
    std::vector<std::string> command = prefix_;
    command.push_back(ZEVVIEW_PATH);
    command.insert(command.end(), args.begin(), args.end());
    const std::vector<std::string> argv = InLocale(lang, command);
    viewer_ = SpawnProgram(argv, {"DISPLAY=" + session_.display(), "QT_QPA_PLATFORM=xcb",
                                  "HOME=" + (root_ / "home").string(),
                                  "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                                  "TMPDIR=" + (root_ / "tmp").string(),
                                  "PATH=" + (root_ / "bin").string() + ":" + getenv("PATH"),
                                  "SOURCE_DATE_EPOCH=" + std::to_string(kWarcDate)});
    ASSERT_GT(viewer_, 0);
  }

  // The twin of the viewer's window `window`: same class, same size, and
  // (with `read`) the same cache read to the end.
  void MakeTwin(const std::string& window, bool read = true) {
    const std::optional<std::pair<int, int>> size = session_.Size(window);
    ASSERT_TRUE(size);
    twin_ = std::make_unique<MainWindow>();
    twin_->setAttribute(Qt::WA_DontShowOnScreen);
    twin_->resize(size->first, size->second);
    twin_->show();
    if (!read) return;
    twin_->OpenCache(QString::fromStdString(cache_.string()));
    QTableView* table = twin_->findChild<QTableView*>("table");
    ASSERT_TRUE(WaitUntil([&] { return table->model()->rowCount() > 0 && !Loading(); }, kX11WaitMs,
                          Idler()));
  }
  bool Loading() { return twin_->findChild<QWidget*>("cancelLoad")->isVisible(); }

  QPoint CentreOf(const QWidget* widget) {
    return widget->mapTo(twin_.get(), widget->rect().center());
  }
  QPoint Tool(const char* action) {
    auto* tools = twin_->findChild<QToolBar*>("tools");
    return CentreOf(tools->widgetForAction(twin_->findChild<QAction*>(action)));
  }
  QPoint HeaderOf(Column column) {
    QHeaderView* header = twin_->findChild<QTableView*>("table")->horizontalHeader();
    const int c = static_cast<int>(column);
    return header->mapTo(twin_.get(),
                         QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                                header->height() / 2));
  }
  QPoint RowOf(int row) {
    QTableView* table = twin_->findChild<QTableView*>("table");
    const int height = table->verticalHeader()->defaultSectionSize();
    return table->viewport()->mapTo(twin_.get(), QPoint(60, height * row + height / 2));
  }
  // The height of the tool tip that shows while the pointer rests on the
  // first row of the viewer's window `window` (0 when none shows); the
  // pointer is then moved off the window, which takes the tip away.
  int TipHeightOverRow(const std::string& window) {
    // A move within the row: the pointer may rest there already from a
    // click, and a tip comes only after the pointer moved.
    const QPoint row = RowOf(0) + QPoint(20, 0);
    if (!session_.Run("xdotool mousemove --window " + window + " " + std::to_string(row.x()) + " " +
                      std::to_string(row.y()))) {
      return 0;
    }
    int height = 0;
    WaitUntil(
        [&] {
          std::istringstream ids(
              session_.Run("xdotool search --onlyvisible --class zevview").value_or(""));
          for (std::string id; std::getline(ids, id);) {
            if (id.empty() || id == window) continue;
            if (const auto size = session_.Size(id)) height = std::max(height, size->second);
          }
          return height > 0;
        },
        kX11WaitMs, Idler());
    session_.Run("xdotool mousemove 0 0");
    return height;
  }
  // Where the link `text` of the page `address` lies in the preview.
  std::optional<QPoint> LinkOf(const std::string& address, const QString& text) {
    QTableView* table = twin_->findChild<QTableView*>("table");
    auto* filter = twin_->findChild<QLineEdit*>("filter");
    filter->setText(QString::fromStdString(address));
    for (int row = 0; row < table->model()->rowCount(); ++row) {
      const QModelIndex index = table->model()->index(row, static_cast<int>(Column::kAddress));
      if (index.data().toString().toStdString() == address) table->setCurrentIndex(index);
    }
    auto* browser = twin_->findChild<QTextBrowser*>("pageView");
    WaitUntil([&] { return !browser->document()->find(text).isNull(); }, 5000, Idler());
    const QTextCursor found = browser->document()->find(text);
    filter->clear();
    if (found.isNull()) return std::nullopt;
    QTextCursor start = found;
    start.setPosition(found.selectionStart() + 1);
    const QRect rect = browser->cursorRect(start);
    return browser->viewport()->mapTo(twin_.get(), rect.center());
  }

  // A screenshot of the window.
  QImage Grab(const std::string& window) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(static_cast<WId>(std::stoull(window)))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }

  // Whether the window shows a block of `colour` of at least `width` x
  // `height` in `area` (of the window), once it has been drawn.
  bool Shows(const std::string& window, QRgb colour, int width, int height,
             const QRect& area = QRect(0, 0, 100000, 100000)) {
    return WaitUntil(
        [&] {
          const QImage image = Grab(window);
          return HoldsBlock(image.copy(area.intersected(image.rect())), colour, width, height);
        },
        5000, Idler());
  }

  // Clicks the tool of `action` until the dialog titled `title` shows (a
  // job waits until the cache is read); the dialog.
  std::optional<std::string> PressUntilShown(const std::string& window, const char* action,
                                             const std::string& title) {
    const QPoint tool = Tool(action);
    std::optional<std::string> dialog;
    WaitUntil(
        [&] {
          // A click while the dialog shows goes to the window it blocks.
          session_.Click(window, tool.x(), tool.y());
          const std::vector<std::string> shown = session_.Windows("^" + Literal(title) + "$");
          if (!shown.empty()) dialog = shown.front();
          return dialog.has_value();
        },
        kX11WaitMs, Idler());
    return dialog;
  }

  // Keys and text for `window`, once it has the keyboard (the program
  // gives it, also without a window manager).
  bool Key(const std::string& window, const std::string& keys) {
    return session_.Key(window, keys, Idler());
  }
  bool Type(const std::string& window, const std::string& text) {
    return session_.Type(window, text, Idler());
  }

  // Clicks a button of a job's dialog away (the report): Return. Its title
  // may be that of the file dialog before it, which has gone by then.
  void Dismiss(const std::string& title) {
    std::optional<std::string> box =
        session_.WaitForWindow("^" + Literal(title) + "$", {}, Idler());
    ASSERT_TRUE(box) << "no report " << title;
    ASSERT_TRUE(Key(*box, "Return")) << "the report " << title << " has not the keyboard";
    ASSERT_TRUE(session_.WaitUntilGone(*box, Idler())) << "the report " << title << " stayed";
  }

  // Types `path` into the file dialog titled `title` and accepts it; back
  // once the dialog has gone.
  void Answer(const std::string& title, const std::string& path) {
    std::optional<std::string> dialog =
        session_.WaitForWindow("^" + Literal(title) + "$", {}, Idler());
    ASSERT_TRUE(dialog) << "no dialog " << title;
    ASSERT_TRUE(Type(*dialog, path)) << "the dialog " << title << " has not the keyboard";
    ASSERT_TRUE(Key(*dialog, "Return"));
    ASSERT_TRUE(session_.WaitUntilGone(*dialog, Idler())) << "the dialog " << title << " stayed";
  }

  // What the stand-in browser was started with, once it has been.
  std::string Launched() {
    const fs::path record = root_ / "bin" / "xdg-open.args";
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(record); }, kX11WaitMs, Idler()))
        << "nothing was opened";
    std::string args = ReadFile(record);
    fs::remove(record);
    fs::remove(record.string() + ".fds");
    if (!args.empty() && args.back() == '\0') args.pop_back();
    return args;
  }

  std::string ZevexportMirror() {
    const fs::path out = root_ / "reference" / "mirror";
    EXPECT_EQ(system((ShellQuote(ZEVEXPORT_PATH) + " mirror " + ShellQuote(cache_.string()) + " " +
                      ShellQuote(out.string()) + " 2>/dev/null")
                         .c_str()),
              0);
    return out.string();
  }

  Journey journey_;
  X11Session session_;
  std::vector<std::string> prefix_;
  TempDir temp_{"zevview_x11_"};
  fs::path root_ = temp_.path();
  fs::path cache_ = root_ / "cache";
  std::string hostile_;
  std::set<std::string> smallest_;
  std::set<std::string> largest_;
  TreeListing cache_before_;
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<MainWindow> twin_;
  pid_t viewer_ = -1;
  int argc_ = 1;
  char name_[16] = "zevview_x11";
  char* argv_[2] = {name_, nullptr};
};

class ZevviewX11Test : public ViewerOnX11, public testing::WithParamInterface<Journey> {
 protected:
  ZevviewX11Test() : ViewerOnX11(GetParam()) {}
};

TEST_P(ZevviewX11Test, BrowseACacheAndMakeItsArchivesByMouseAndKeys) {
  const std::string cache = cache_.string();
  const std::string program = " – Zevro viewer$";
  // Opened by its argument.
  StartViewer({cache});
  std::optional<std::string> window =
      session_.WaitForWindow("^" + Literal(cache) + program, {}, Idler());
  ASSERT_TRUE(window) << "the window did not show";
  ASSERT_NO_FATAL_FAILURE(MakeTwin(*window));
  const std::optional<std::pair<int, int>> size_at_start = session_.Size(*window);

  // Sort by size: the header clicked once, the smallest first; once more,
  // the largest. The first row clicked shows its record in the preview,
  // whose address the title names.
  const QPoint size = HeaderOf(Column::kSize);
  for (const std::set<std::string>* first : {&smallest_, &largest_}) {
    ASSERT_TRUE(session_.Click(*window, size.x(), size.y()));
    ASSERT_TRUE(session_.Click(*window, RowOf(0).x(), RowOf(0).y()));
    std::string shown;
    EXPECT_TRUE(WaitUntil(
        [&] {
          shown = session_.Name(*window);
          shown = shown.substr(0, shown.find(" – "));
          return first->count(shown) == 1;
        },
        kX11WaitMs, Idler()))
        << shown << " is not the " << (first == &largest_ ? "largest" : "smallest") << " record";
  }

  // Filter by a word: the logo's image, then the welcome page with its text
  // and the same image.
  const QPoint filter = CentreOf(twin_->findChild<QWidget*>("filter"));
  ASSERT_TRUE(session_.Click(*window, filter.x(), filter.y()));
  ASSERT_TRUE(Type(*window, "logo.gif"));
  ASSERT_TRUE(session_.Click(*window, RowOf(0).x(), RowOf(0).y()));
  ASSERT_TRUE(session_.WaitForName(*window, "^" + Literal(kLogo) + " – ", Idler()));
  EXPECT_TRUE(Shows(*window, kLogoColour, kLogoWidth, kLogoHeight)) << "the image is not shown";

  // A word that only the body of a page holds, still being typed: that
  // page's row appears, once the pages' words are read.
  ASSERT_TRUE(session_.Click(*window, filter.x(), filter.y()));
  ASSERT_TRUE(Key(*window, "ctrl+a BackSpace"));
  ASSERT_TRUE(Type(*window, "aanhalingstek"));
  EXPECT_TRUE(WaitUntil(
      [&] {
        session_.Click(*window, RowOf(0).x(), RowOf(0).y());
        return session_.Name(*window).starts_with(std::string(kCafe) + " – ");
      },
      kX11WaitMs, Idler()))
      << session_.Name(*window);
  // Resting on that row, the pointer brings its tool tip, which shows the
  // piece of the page's text that holds the word below the row's own text:
  // two paragraphs at least, where the row's text alone takes one line.
  const int tip = TipHeightOverRow(*window);
  const int line = QFontMetrics(QToolTip::font()).height();
  EXPECT_GE(tip, 3 * line) << "the tool tip (" << tip << " px high, lines of " << line
                           << " px) shows no piece of the page's text";

  ASSERT_TRUE(session_.Click(*window, filter.x(), filter.y()));
  ASSERT_TRUE(Key(*window, "ctrl+a BackSpace"));
  ASSERT_TRUE(Type(*window, "welkom in de gids"));
  ASSERT_TRUE(session_.Click(*window, RowOf(0).x(), RowOf(0).y()));
  ASSERT_TRUE(session_.WaitForName(*window, "^" + Literal(kWelkom) + " – ", Idler()));
  EXPECT_TRUE(Shows(*window, kLogoColour, kLogoWidth, kLogoHeight)) << "the page's image";
  // And its text: dark pixels where the preview draws it.
  const QPoint preview = CentreOf(twin_->findChild<QWidget*>("preview"));
  EXPECT_TRUE(Shows(*window, qRgb(0, 0, 0), 1, 1, QRect(preview.x(), 0, 10000, 10000)))
      << "no text in the preview";

  // A link in the preview leads to the cached target; back returns; a link
  // to an address the cache lacks says so.
  std::optional<QPoint> amsterdam = LinkOf(kWelkom, "Amsterdam");
  ASSERT_TRUE(amsterdam);
  ASSERT_TRUE(session_.Click(*window, amsterdam->x(), amsterdam->y()));
  EXPECT_TRUE(session_.WaitForName(*window, "^" + Literal(kAmsterdam) + " – ", Idler()))
      << session_.Name(*window);
  ASSERT_TRUE(Key(*window, "alt+Left"));
  EXPECT_TRUE(session_.WaitForName(*window, "^" + Literal(kWelkom) + " – ", Idler()))
      << session_.Name(*window);
  std::optional<QPoint> unknown = LinkOf(kWelkom, "Onbekend");
  ASSERT_TRUE(unknown);
  ASSERT_TRUE(session_.Click(*window, unknown->x(), unknown->y()));
  EXPECT_TRUE(session_.WaitForName(*window, "^Not in the cache: " + Literal(kUnknown), Idler()))
      << session_.Name(*window);
  ASSERT_TRUE(Key(*window, "alt+Left"));
  ASSERT_TRUE(session_.WaitForName(*window, "^" + Literal(kWelkom) + " – ", Idler()));

  // "Open in browser" with no mirror yet: a temporary one of mode 0700.
  const std::string reference = ZevexportMirror();
  ASSERT_TRUE(session_.Click(*window, Tool("openInBrowser").x(), Tool("openInBrowser").y()));
  const std::string opened = Launched();
  const std::string copy = QUrl(QString::fromStdString(opened)).toLocalFile().toStdString();
  ASSERT_FALSE(copy.empty()) << opened;
  const fs::path copy_path(copy);
  EXPECT_EQ(ReadFile(copy_path),
            ReadFile(fs::path(reference) / "site" / "www.gids.example" / "gids" / "welkom.htm"));
  fs::path temporary = copy_path;
  while (temporary.parent_path() != root_ / "tmp" && temporary.has_parent_path() &&
         temporary != temporary.parent_path()) {
    temporary = temporary.parent_path();
  }
  ASSERT_EQ(temporary.parent_path(), root_ / "tmp") << copy;
  struct stat info = {};
  ASSERT_EQ(stat(temporary.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // "Show cached file in folder": the cache folder.
  ASSERT_TRUE(session_.Click(*window, Tool("showInFolder").x(), Tool("showInFolder").y()));
  EXPECT_EQ(fs::path(QUrl(QString::fromStdString(Launched())).toLocalFile().toStdString()),
            fs::canonical(cache_));

  // The jobs behind the buttons give what zevexport gives.
  ASSERT_TRUE(session_.Click(*window, Tool("makeMirror").x(), Tool("makeMirror").y()));
  ASSERT_NO_FATAL_FAILURE(
      Answer("Make mirror: the folder of the mirror", (root_ / "out" / "mirror").string()));
  ASSERT_NO_FATAL_FAILURE(Dismiss("Make mirror"));
  EXPECT_EQ(ListTree(root_ / "out" / "mirror"), ListTree(reference));

  ASSERT_TRUE(session_.Click(*window, Tool("makeWarc").x(), Tool("makeWarc").y()));
  ASSERT_NO_FATAL_FAILURE(Answer("Make WARC", (root_ / "out" / "cache.warc.gz").string()));
  ASSERT_NO_FATAL_FAILURE(Dismiss("Make WARC"));
  const fs::path warc = root_ / "reference" / "cache.warc.gz";
  ASSERT_EQ(
      system((ShellQuote(ZEVEXPORT_PATH) + " warc --date " + exporter::IsoDateOfTime(kWarcDate) +
              " " + ShellQuote(cache) + " " + ShellQuote(warc.string()) + " 2>/dev/null")
                 .c_str()),
      0);
  EXPECT_TRUE(ReadFile(root_ / "out" / "cache.warc.gz") == ReadFile(warc)) << "the WARC differs";

  ASSERT_TRUE(session_.Click(*window, Tool("exportList").x(), Tool("exportList").y()));
  ASSERT_NO_FATAL_FAILURE(Answer("Export list", (root_ / "out" / "list.csv").string()));
  ASSERT_NO_FATAL_FAILURE(Dismiss("Export list"));
  ASSERT_EQ(system((ShellQuote(ZEVEXPORT_PATH) + " list " + ShellQuote(cache) + " > " +
                    ShellQuote((root_ / "reference" / "list.csv").string()))
                       .c_str()),
            0);
  EXPECT_TRUE(ReadFile(root_ / "out" / "list.csv") == ReadFile(root_ / "reference" / "list.csv"))
      << "the list differs";

  // Stale records only once the check box asks for them: one whose address
  // is in no live record's, filtered for, then ticked on.
  std::set<std::string> live_urls;
  std::string stale;
  for (const nlohmann::json& record : Listing("--stale")) {
    if (record["status"] == "live") live_urls.insert(record["url"].get<std::string>());
  }
  for (const nlohmann::json& record : Listing("--stale")) {
    const std::string url = record["url"];
    const bool in_live =
        std::any_of(live_urls.begin(), live_urls.end(),
                    [&](const std::string& live) { return live.find(url) != std::string::npos; });
    if (record["status"] == "stale" && !in_live && stale.empty()) stale = url;
  }
  ASSERT_FALSE(stale.empty());
  ASSERT_TRUE(session_.Click(*window, filter.x(), filter.y()));
  ASSERT_TRUE(Key(*window, "ctrl+a BackSpace"));
  ASSERT_TRUE(Type(*window, stale));
  ASSERT_TRUE(session_.Click(*window, RowOf(0).x(), RowOf(0).y()));
  const QPoint tick = CentreOf(twin_->findChild<QWidget*>("showStale"));
  ASSERT_TRUE(session_.Click(*window, tick.x(), tick.y()));
  ASSERT_TRUE(session_.Click(*window, RowOf(0).x(), RowOf(0).y()));
  EXPECT_TRUE(session_.WaitForName(*window, "^" + Literal(stale) + " – ", Idler()))
      << session_.Name(*window);
  // Ticked off again, the stale row goes, and the preview with it.
  ASSERT_TRUE(session_.Click(*window, tick.x(), tick.y()));
  EXPECT_TRUE(session_.WaitForName(*window, "^" + Literal(cache) + program, Idler()))
      << session_.Name(*window);

  // The hostile page: shown as text, and the window goes on answering.
  ASSERT_TRUE(session_.Click(*window, filter.x(), filter.y()));
  ASSERT_TRUE(Key(*window, "ctrl+a BackSpace"));
  ASSERT_TRUE(Type(*window, hostile_));
  ASSERT_TRUE(session_.Click(*window, RowOf(0).x(), RowOf(0).y()));
  EXPECT_TRUE(session_.WaitForName(*window, "^" + Literal(hostile_) + " – ", Idler()))
      << session_.Name(*window);

  // "Open…" with the folder chooser: a folder whose fat.db is no cache
  // index; then the first cache again from the recent ones (Alt+C, R, 1).
  const fs::path other = root_ / "not a cache";
  fs::create_directories(other);
  WriteFile(other / "fat.db", "Dit is geen cache-index.\n");
  ASSERT_TRUE(Key(*window, "ctrl+o"));
  ASSERT_NO_FATAL_FAILURE(Answer("Open cache folder", other.string()));
  EXPECT_TRUE(session_.WaitForName(*window, "^" + Literal(other.string()) + program, Idler()))
      << session_.Name(*window);
  EXPECT_NE(ReadFile(root_ / "config" / "zevro" / "zevview.ini").find(cache), std::string::npos);
  ASSERT_TRUE(Key(*window, "alt+c")) << "the window did not get the keyboard back";
  ASSERT_TRUE(Key(*window, "r"));
  ASSERT_TRUE(Key(*window, "1"));
  EXPECT_TRUE(session_.WaitForName(*window, "^" + Literal(cache) + program, Idler()))
      << session_.Name(*window);

  // The cache is never an output: a list into it is refused.
  ASSERT_TRUE(PressUntilShown(*window, "exportList", "Export list"));
  ASSERT_NO_FATAL_FAILURE(Answer("Export list", (cache_ / "list.csv").string()));
  ASSERT_NO_FATAL_FAILURE(Dismiss("Zevro viewer"));

  // Nothing shown made the window grow (a long address once did).
  EXPECT_EQ(session_.Size(*window), size_at_start);

  // Ctrl+Q ends it; the temporary mirror goes with it, the cache is as it was.
  ASSERT_TRUE(Key(*window, "ctrl+q"));
  int status = -1;
  ASSERT_TRUE(WaitUntil([&] { return waitpid(viewer_, &status, WNOHANG) == viewer_; }, kX11WaitMs,
                        Idler()));
  viewer_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(fs::exists(temporary)) << temporary;
  EXPECT_EQ(ListTree(cache_), cache_before_);
}

INSTANTIATE_TEST_SUITE_P(Journeys, ZevviewX11Test,
                         testing::Values(Journey{false, false}, Journey{true, false},
                                         Journey{false, true}, Journey{true, true}),
                         NameOf);

class ZevviewDutchTest : public ViewerOnX11 {
 protected:
  ZevviewDutchTest() : ViewerOnX11({false, false}) {}
};

// In a Dutch locale: the window and its dialogs in Dutch, from the same
// catalogue as zevexport, and Qt's own texts from Debian's Qt translations.
TEST_F(ZevviewDutchTest, TheWindowSpeaksTheUsersLanguage) {
  ZEVRO_SKIP_WITHOUT_TEST_LOCALES();
  const std::string cache = cache_.string();
  StartViewer({cache}, kDutchLocale);
  std::optional<std::string> window =
      session_.WaitForWindow("^" + Literal(cache) + " – Zevro-viewer$", {}, Idler());
  ASSERT_TRUE(window) << "no window with a Dutch title";
  ASSERT_TRUE(Key(*window, "ctrl+o")) << "the window did not take the keyboard at start";
  std::optional<std::string> chooser = session_.WaitForWindow("^Cachemap openen$", {}, Idler());
  ASSERT_TRUE(chooser) << "no Dutch folder chooser";
  ASSERT_TRUE(Key(*chooser, "Escape"));
  ASSERT_TRUE(session_.WaitUntilGone(*chooser, Idler()));
  ASSERT_TRUE(Key(*window, "ctrl+q")) << "the window did not get the keyboard back";
  int status = -1;
  ASSERT_TRUE(WaitUntil([&] { return waitpid(viewer_, &status, WNOHANG) == viewer_; }, kX11WaitMs,
                        Idler()));
  viewer_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The translations the viewer loads for Qt's own dialogs are there.
  QTranslator qt;
  ASSERT_TRUE(qt.load(QLocale(QLocale::Dutch, QLocale::Netherlands), "qtbase", "_",
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      << "Debian's qt6-translations-l10n is missing";
  EXPECT_EQ(qt.translate("QFileDialog", "&Choose"), QString("&Kiezen"));
}

// A drag source of this process: pressed, it drags the folder `path` as a
// file manager does.
class FolderSource final : public QWidget {
 public:
  explicit FolderSource(const std::string& path) : path_(path) {}

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(path_))});
    QDrag drag(this);
    drag.setMimeData(mime);
    drag.exec(Qt::CopyAction);
  }

 private:
  std::string path_;
};

class ZevviewDropTest : public ViewerOnX11 {
 protected:
  ZevviewDropTest() : ViewerOnX11({false, false}) {}
};

// A folder dragged from another program and dropped on the window opens.
TEST_F(ZevviewDropTest, AFolderDroppedOnTheWindowOpens) {
  StartViewer({});
  std::optional<std::string> window = session_.WaitForWindow("^Zevro viewer$", {}, Idler());
  ASSERT_TRUE(window);
  FolderSource source(cache_.string());
  source.setWindowTitle("source");
  source.setGeometry(1200, 900, 60, 60);
  source.show();
  std::optional<std::string> from = session_.WaitForWindow("^source$", {}, Idler());
  ASSERT_TRUE(from);
  // The mouse, from another process, while this one's events run.
  const pid_t mouse = SpawnProgram(
      {"xdotool",  "mousemove", "--window",  *from,   "30",    "30",      "mousedown", "1",
       "sleep",    "0.3",       "mousemove", "1000",  "700",   "sleep",   "0.3",       "mousemove",
       "--window", *window,     "400",       "400",   "sleep", "0.3",     "mousemove", "--window",
       *window,    "420",       "410",       "sleep", "0.3",   "mouseup", "1"},
      {"DISPLAY=" + session_.display()});
  ASSERT_GT(mouse, 0);
  EXPECT_TRUE(
      WaitUntil([&] { return waitpid(mouse, nullptr, WNOHANG) == mouse; }, kX11WaitMs, Idler()));
  EXPECT_TRUE(
      session_.WaitForName(*window, "^" + Literal(cache_.string()) + " – Zevro viewer$", Idler()))
      << session_.Name(*window);
}

class ZevviewCancelTest : public ViewerOnX11 {
 protected:
  ZevviewCancelTest() : ViewerOnX11({true, false}) {}
};

// A mirror of a large cache cancelled from its progress dialog (Escape, as
// its Cancel button does): the report says so, and nothing of the mirror is
// left, no folder and no temporary file.
TEST_F(ZevviewCancelTest, ACancelledMirrorLeavesNothing) {
  const fs::path large = root_ / "large";
  dbcache::UsedCacheOptions used;
  used.records = 15000;
  std::string error;
  ASSERT_TRUE(dbcache::WriteUsedCache(large.string(), used, &error)) << error;
  const TreeListing before = ListTree(root_);
  StartViewer({large.string()});
  std::optional<std::string> window =
      session_.WaitForWindow("^" + Literal(large.string()) + " – Zevro viewer$", {}, Idler());
  ASSERT_TRUE(window);
  const fs::path mirror = root_ / "out" / "large mirror";
  ASSERT_NO_FATAL_FAILURE(MakeTwin(*window, false));
  ASSERT_TRUE(PressUntilShown(*window, "makeMirror", "Make mirror: the folder of the mirror"));
  ASSERT_NO_FATAL_FAILURE(Answer("Make mirror: the folder of the mirror", mirror.string()));
  std::optional<std::string> progress = session_.WaitForWindow("^Making the mirror…$", {}, Idler());
  ASSERT_TRUE(progress) << "no progress dialog";
  ASSERT_TRUE(Key(*progress, "Escape"));
  ASSERT_NO_FATAL_FAILURE(Dismiss("Make mirror"));
  EXPECT_FALSE(fs::exists(mirror));
  // What changed is the viewer's own: its recent caches, Qt's runtime folder.
  for (const std::string& entry : ChangedEntries(before, ListTree(root_))) {
    EXPECT_TRUE(entry.starts_with("config") || entry.starts_with("tmp/runtime-")) << entry;
  }
}

}  // namespace
}  // namespace zevro::viewer
