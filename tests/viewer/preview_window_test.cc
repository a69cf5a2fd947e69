// The window's preview of what a user picks in the table (offscreen): the
// row is found by typing its address in the filter box and clicked with
// the mouse, and the preview shows the body as the server meant it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QThread>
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

// A text file that the server sent compressed, and the cache kept so: its
// text is shown, not the compressed bytes.
TEST(PreviewWindowTest, ACompressedBodyIsShownAsItsText) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir temp;
  const std::string cache = temp.path() + "/cache";
  dbcache::UsedCacheOptions used;
  used.records = 200;
  std::string error;
  ASSERT_TRUE(dbcache::WriteUsedCache(cache, used, &error)) << error;
  Rows read;
  ReadRows(PosixEnv(), cache, read);
  const auto text = std::find_if(read.rows.begin(), read.rows.end(), [](const RecordRow& row) {
    return !row.stale && row.HasFile() && row.content_type == "text/plain" &&
           row.content_encoding == "x-gzip";
  });
  ASSERT_NE(text, read.rows.end());
  exporter::BodyRead why;
  const std::optional<std::string> body = exporter::DecodeBody(
      ReadFile(text->file_path), exporter::EncodingOf(text->content_encoding), &why);
  ASSERT_TRUE(body);
  const QString expected =
      QString::fromStdString(exporter::DecodeText(*body, text->charset)).simplified();
  ASSERT_FALSE(expected.isEmpty());

  MainWindow window;
  window.resize(1000, 700);
  window.show();
  window.OpenCache(QString::fromStdString(cache));
  auto* cancel = window.findChild<QWidget*>("cancelLoad");
  auto* table = window.findChild<QTableView*>("table");
  ASSERT_TRUE(WaitUntil([&] { return table->model()->rowCount() > 0 && !cancel->isVisible(); },
                        kX11WaitMs, Idle));
  auto* filter = window.findChild<QLineEdit*>("filter");
  ASSERT_TRUE(ClickWidgetAt(filter, filter->rect().center()));
  TypeText(&window, text->url);
  ASSERT_TRUE(WaitUntil([&] { return table->model()->rowCount() == 1; }, kX11WaitMs, Idle));
  const int height = table->verticalHeader()->defaultSectionSize();
  ASSERT_TRUE(ClickWidgetAt(table->viewport(), QPoint(60, height / 2)));
  auto* shown = window.findChild<QPlainTextEdit*>("textView");
  ASSERT_TRUE(WaitUntil([&] { return shown->isVisible(); }, kX11WaitMs, Idle));
  EXPECT_EQ(shown->toPlainText().simplified().toStdString(), expected.toStdString());
}

}  // namespace
}  // namespace zevro::viewer
