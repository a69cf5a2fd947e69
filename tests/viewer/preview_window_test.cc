// The window's preview of what a user picks in the table (offscreen): the
// row is found by typing its address in the filter box and clicked with
// the mouse; the preview shows the body as the server meant it, from the
// cache the window has open, and the tool tip over a row stays short.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextBrowser>
#include <QThread>
#include <QToolTip>
#include <filesystem>
#include <string>

#include "exporter/common/body_decoding.h"
#include "exporter/search/page_text.h"
#include "tests/support/dbcache_fixture.h"
#include "tests/support/files.h"
#include "tests/support/gui_input.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x11_session.h"
#include "tools/dbcache/used_cache.h"
#include "viewer/logic/cache_rows.h"
#include "viewer/main_window.h"

namespace zevro::viewer {
namespace {

// Collects the rows of a reading.
class Rows final : public RowSink {
 public:
  void OnRows(std::unique_ptr<RowBatch> batch) override {
    for (RecordRow& row : *batch) rows.push_back(std::move(row));
  }
  void OnTitles(std::vector<TitleOf>) override {}
  void OnReadingTexts() override {}
  void OnWords(std::unique_ptr<PageWords>) override {}
  void OnProgress(uint64_t, uint64_t) override {}
  void OnDamage(const std::string&) override {}
  bool Cancelled() override { return false; }
  std::vector<RecordRow> rows;
};

void Idle() {
  QApplication::processEvents(QEventLoop::AllEvents, 20);
  QThread::msleep(5);
}

// Waits until the window has read its cache to the end.
bool WaitForRows(MainWindow& window) {
  auto* cancel = window.findChild<QWidget*>("cancelLoad");
  auto* table = window.findChild<QTableView*>("table");
  return WaitUntil([&] { return table->model()->rowCount() > 0 && !cancel->isVisible(); },
                   kX11WaitMs, Idle);
}

// Clicks the first row the table shows.
bool ClickFirstRow(MainWindow& window) {
  auto* table = window.findChild<QTableView*>("table");
  const int height = table->verticalHeader()->defaultSectionSize();
  return ClickWidgetAt(table->viewport(), QPoint(60, height / 2));
}

// Types `text` into the filter box over what it held (a click into it,
// Ctrl+A, the keys) and waits until the table shows the one row it finds.
bool FilterToOneRow(MainWindow& window, const std::string& text) {
  auto* filter = window.findChild<QLineEdit*>("filter");
  auto* table = window.findChild<QTableView*>("table");
  if (!ClickWidgetAt(filter, filter->rect().center())) return false;
  SendKey(&window, 'A', kControlKey);
  TypeText(&window, text);
  return WaitUntil([&] { return table->model()->rowCount() == 1; }, kX11WaitMs, Idle);
}

// Writes a used cache of `records` records into `cache` and gives its live
// rows that have their cached file.
std::vector<RecordRow> CachedRows(const std::string& cache, uint64_t records) {
  dbcache::UsedCacheOptions used;
  used.records = records;
  std::string error;
  if (!dbcache::WriteUsedCache(cache, used, &error)) {
    ADD_FAILURE() << error;
    return {};
  }
  Rows read;
  ReadRows(PosixEnv(), cache, read);
  std::erase_if(read.rows, [](const RecordRow& row) { return row.stale || !row.HasFile(); });
  return std::move(read.rows);
}

// A window of a good size, shown and reading `cache` to the end.
bool ShowReading(MainWindow& window, const std::string& cache) {
  window.resize(1000, 700);
  window.show();
  window.OpenCache(QString::fromStdString(cache));
  return WaitForRows(window);
}

// A text file that the server sent compressed, and the cache kept so: its
// text is shown, not the compressed bytes.
TEST(PreviewWindowTest, ACompressedBodyIsShownAsItsText) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir temp;
  const std::string cache = temp.path() + "/cache";
  const std::vector<RecordRow> rows = CachedRows(cache, 200);
  const auto text = std::find_if(rows.begin(), rows.end(), [](const RecordRow& row) {
    return row.content_type == "text/plain" && row.content_encoding == "x-gzip";
  });
  ASSERT_NE(text, rows.end());
  exporter::BodyRead why;
  const std::optional<std::string> body = exporter::DecodeBody(
      ReadFile(text->file_path), exporter::EncodingOf(text->content_encoding), &why);
  ASSERT_TRUE(body);
  const QString expected =
      QString::fromStdString(exporter::DecodeText(*body, text->charset)).simplified();
  ASSERT_FALSE(expected.isEmpty());

  MainWindow window;
  ASSERT_TRUE(ShowReading(window, cache));
  ASSERT_TRUE(FilterToOneRow(window, text->url));
  ASSERT_TRUE(ClickFirstRow(window));
  auto* shown = window.findChild<QPlainTextEdit*>("textView");
  ASSERT_TRUE(WaitUntil([&] { return shown->isVisible(); }, kX11WaitMs, Idle));
  EXPECT_EQ(shown->toPlainText().simplified().toStdString(), expected.toStdString());
}

// Two caches that differ only in one page's cached file: once the window
// has switched to the second, that page's row shows the second's page.
TEST(PreviewWindowTest, AfterASwitchThePageIsTheNewCaches) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir temp;
  const std::string first = temp.path() + "/eerste";
  const std::string second = temp.path() + "/tweede";
  const std::vector<RecordRow> rows = CachedRows(first, 100);
  const auto page = std::find_if(rows.begin(), rows.end(), [](const RecordRow& row) {
    return row.page && row.content_encoding.empty();
  });
  ASSERT_NE(page, rows.end());
  WriteFile(page->file_path, "<p>De eerste cache");
  std::filesystem::copy(first, second);
  WriteFile(second + page->file_path.substr(first.size()), "<p>De tweede cache");

  MainWindow window;
  window.resize(1000, 700);
  window.show();
  auto* filter = window.findChild<QLineEdit*>("filter");
  auto* table = window.findChild<QTableView*>("table");
  auto* browser = window.findChild<QTextBrowser*>("pageView");
  const struct {
    const std::string& cache;
    const char* shown;
  } steps[] = {{first, "De eerste cache"}, {second, "De tweede cache"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.cache);
    window.OpenCache(QString::fromStdString(step.cache));
    ASSERT_TRUE(WaitForRows(window));
    if (filter->text().isEmpty()) {
      ASSERT_TRUE(ClickWidgetAt(filter, filter->rect().center()));
      TypeText(&window, page->url);
    }
    ASSERT_TRUE(WaitUntil([&] { return table->model()->rowCount() == 1; }, kX11WaitMs, Idle));
    ASSERT_TRUE(ClickFirstRow(window));
    EXPECT_TRUE(WaitUntil([&] { return browser->toPlainText() == QLatin1String(step.shown); },
                          kX11WaitMs, Idle))
        << browser->toPlainText().toStdString();
    // The window's title names the page shown.
    EXPECT_TRUE(window.windowTitle().startsWith(QString::fromStdString(page->url) + " – "))
        << window.windowTitle().toStdString();
  }
}

// A text file and a page that are one word of a megabyte (a hostile file,
// or data sent as text): each is shown whole, and the window goes on.
TEST(PreviewWindowTest, AWordOfAMegabyteIsShown) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir temp;
  const std::string cache = temp.path() + "/cache";
  const std::vector<RecordRow> rows = CachedRows(cache, 100);
  const std::string word(1 << 20, 'a');
  const struct {
    bool page;
    std::string bytes;
    const char* view;
  } cases[] = {{false, word, "textView"}, {true, "<p>" + word, "pageView"}};
  MainWindow window;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const RecordRow& r) {
      return r.content_encoding.empty() && (c.page ? r.page : r.content_type == "text/plain");
    });
    ASSERT_NE(row, rows.end());
    WriteFile(row->file_path, c.bytes);
    ASSERT_TRUE(ShowReading(window, cache));
    ASSERT_TRUE(FilterToOneRow(window, row->url));
    ASSERT_TRUE(ClickFirstRow(window));
    auto* view = window.findChild<QWidget*>(c.view);
    const auto text = [view] {
      if (auto* plain = qobject_cast<QPlainTextEdit*>(view)) return plain->toPlainText();
      return qobject_cast<QTextBrowser*>(view)->toPlainText();
    };
    EXPECT_TRUE(
        WaitUntil([&] { return view->isVisible() && text().size() == qsizetype(word.size()); },
                  kX11WaitMs, Idle));
  }
}

// A row found by a page's word of a megabyte: the tool tip over it shows a
// short piece of that word, not all of it.
TEST(PreviewWindowTest, TheToolTipOfAWordOfAMegabyteIsShort) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir temp;
  const std::string cache = temp.path() + "/cache";
  const std::vector<RecordRow> rows = CachedRows(cache, 100);
  const auto row = std::find_if(rows.begin(), rows.end(), [](const RecordRow& r) {
    return r.content_encoding.empty() && r.content_type == "text/plain";
  });
  ASSERT_NE(row, rows.end());
  WriteFile(row->file_path, "Een woord: zzz" + std::string(1 << 20, 'z'));

  MainWindow window;
  ASSERT_TRUE(ShowReading(window, cache));
  ASSERT_TRUE(FilterToOneRow(window, "zzzz"));
  auto* table = window.findChild<QTableView*>("table");
  const int height = table->verticalHeader()->defaultSectionSize();
  MoveMouseTo(table->viewport(), QPoint(60, height / 2));
  ASSERT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }, kX11WaitMs, Idle));
  const QString tip = QToolTip::text();
  EXPECT_TRUE(tip.contains(QStringLiteral("Een woord: <b>zzz"))) << tip.left(200).toStdString();
  EXPECT_LT(tip.size(), 1000) << tip.left(200).toStdString();
}

}  // namespace
}  // namespace zevro::viewer
