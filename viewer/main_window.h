// The viewer's window: a cache opened from the command line, "Open…", a
// folder dropped on the window or the list of recent caches; its records
// in a table that is read on a thread of its own (table_loader.h) with
// progress and Cancel in the status bar; the preview beside it
// (preview_pane.h); and the jobs behind buttons, each the same command
// function that zevexport runs (job_runner.h).
#ifndef ZEVRO_VIEWER_MAIN_WINDOW_H_
#define ZEVRO_VIEWER_MAIN_WINDOW_H_

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "viewer/logic/cache_rows.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class QTemporaryDir;
class QToolButton;

namespace zevro::viewer {

class PreviewPane;
class RecordFilter;
class RecordModel;
class TableLoader;

// How many caches the recent list keeps.
inline constexpr int kRecentCaches = 8;

class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Opens the cache folder `directory` (its path as the user gave it).
  void OpenCache(const QString& directory);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ChooseCache();
  void ExportList();
  void MakeMirror();
  void MakeWarc();
  void OpenInBrowser();
  void ShowInFolder();

  void OnFinished(const ReadResult& result);
  void ShowCounts();
  void ShowNotice(const QString& text);
  // The window's title: what the preview shows, the cache, the program.
  void ShowTitle(const QString& showing);
  void UpdateActions();
  void FillRecentMenu();
  void Remember(const QString& directory);
  std::optional<size_t> SelectedRow() const;
  // The preview shows the selected row, or nothing.
  void ShowSelected();
  // The path of the record's copy in the mirror `mirror` of this cache, or
  // empty when it has none.
  QString CopyIn(const QString& mirror, const RecordRow& row);
  // False, after saying so, when `path` lies in the cache.
  bool OutsideCache(const QString& path);
  void Report(const QString& title, const QString& summary, int status, bool cancelled,
              const QString& messages);

  RecordModel* model_;
  RecordFilter* filter_;
  TableLoader* loader_;
  QTableView* table_;
  PreviewPane* preview_;
  QLineEdit* filter_box_;
  QCheckBox* show_stale_;
  QLabel* notice_;
  QToolButton* details_;
  QLabel* counts_;
  QProgressBar* progress_;
  QPushButton* cancel_;
  QMenu* recent_menu_;
  QAction* export_list_;
  QAction* make_mirror_;
  QAction* make_warc_;
  QAction* open_in_browser_;
  QAction* show_in_folder_;

  QString cache_;    // the cache shown, as the user named it
  QString dropped_;  // the folder of the drag over the window
  QStringList damage_;
  bool loading_ = false;
  bool reading_texts_ = false;  // the records are read; the pages' texts are being read
  ReadResult result_;
  std::optional<size_t> previewed_;  // the row last given to the preview
  // The mirror of this cache that "Open in browser" uses: one the user made
  // here, else a temporary one (mode 0700, removed when the viewer ends).
  QString mirror_;
  std::unordered_map<uint64_t, std::string> copies_;  // key offset -> href
  std::unique_ptr<QTemporaryDir> temporary_;
};

}  // namespace zevro::viewer

#endif  // ZEVRO_VIEWER_MAIN_WINDOW_H_
