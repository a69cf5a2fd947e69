// The window with caches that are no caches, opened as its command-line
// argument opens them: each says so in the window, shows the records that
// could be read, and leaves the folder as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTableView>
#include <QThread>
#include <filesystem>
#include <string>

#include "tests/support/dbcache_fixture.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_listing.h"
#include "tests/support/x11_session.h"
#include "tools/dbcache/used_cache.h"
#include "viewer/main_window.h"

namespace zevro::viewer {
namespace {

namespace fs = std::filesystem;

// Prepares a damaged index, a text file posing as one and an empty folder, and leaves a fourth
// folder missing. Each is opened in a window of its own, and once loading ends the notice and the
// row count are checked. The folder tree is listed before the first window and after the last, so
// a write by any of them shows up.
TEST(BadCacheTest, TheWindowSaysWhatIsWrongAndShowsWhatCouldBeRead) {
  ZEVRO_SKIP_WITHOUT_DB185();
  TempDir temp;
  const fs::path root = temp.path();
  dbcache::UsedCacheOptions used;
  used.records = 300;
  std::string error;
  ASSERT_TRUE(dbcache::WriteUsedCache((root / "damaged").string(), used, &error)) << error;
  std::string index = ReadFile(root / "damaged" / "fat.db");
  // Overwrites 600 bytes from the middle on and keeps the size; the index must have at least 1200
  // bytes for this to stay in bounds. The first half stays intact, so some records remain
  // readable.
  for (size_t i = index.size() / 2; i < index.size() / 2 + 600; ++i) index[i] = '\xA5';
  WriteFile(root / "damaged" / "fat.db", index);
  fs::create_directories(root / "text");
  WriteFile(root / "text" / "fat.db", "Dit is geen hash-bestand.\n");
  fs::create_directories(root / "empty");
  // Taken after the setup writes, so that a difference at the end can only come from opening the
  // caches.
  const TreeListing before = ListTree(root);

  const struct {
    const char* folder;
    const char* notice;  // how the notice begins, after the path of fat.db
    bool rows;
  } cases[] = {
      {"empty", "There is no cache index here", false},
      {"missing", "There is no cache index here", false},
      {"text", " is not a cache index", false},
      {"damaged", " is damaged: ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    MainWindow window;
    window.show();
    window.OpenCache(QString::fromStdString((root / c.folder).string()));
    auto* cancel = window.findChild<QWidget*>("cancelLoad");
    // The cancel button is hidden once loading is over. No event loop runs in the test, so the
    // wait itself must process events for the window to make progress.
    ASSERT_TRUE(WaitUntil([&] { return !cancel->isVisible(); }, kX11WaitMs,
                          [] {
                            QApplication::processEvents(QEventLoop::AllEvents, 20);
                            QThread::msleep(5);
                          }));
    auto* notice = window.findChild<QLabel*>("notice");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains(QString::fromUtf8(c.notice)))
        << notice->text().toStdString();
    const int rows = window.findChild<QTableView*>("table")->model()->rowCount();
    // Only whether there are rows is compared, since how many survive depends on where the damage
    // falls.
    EXPECT_EQ(rows > 0, c.rows) << rows;
  }
  EXPECT_EQ(ListTree(root), before);
}

}  // namespace
}  // namespace zevro::viewer
