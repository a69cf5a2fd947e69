/*
 * Runs the viewer's window: a cache folder is read in the background into a table, the selected
 * record is previewed, and the exporter's commands are started from menus and buttons. OpenCache
 * clears what belonged to the last cache and starts the loader, whose signals fill the model, the
 * filter and the damage list until OnFinished settles the notice and the actions. Selections
 * travel as rows of the source model, not of the sorted and filtered table. The commands read the
 * cache folder again themselves, and their outcomes go through Report. A mirror, once made, is
 * kept in mirror_ and serves OpenInBrowser until another cache is opened.
 */
#include "viewer/main_window.h"

#include <stdio.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>

#include "exporter/common/exit_status.h"
#include "exporter/common/iso_date.h"
#include "exporter/common/live_records.h"
#include "exporter/common/run_summary.h"
#include "exporter/list/list_command.h"
#include "exporter/mirror/mirror_command.h"
#include "exporter/mirror/mirror_layout.h"
#include "exporter/warc/warc_command.h"
#include "platform/output_tree.h"
#include "viewer/job_runner.h"
#include "viewer/preview_pane.h"
#include "viewer/record_model.h"
#include "viewer/table_loader.h"
#include "viewer/texts.h"

namespace zevro::viewer {
namespace {

constexpr char kRecentKey[] = "recent";
constexpr int kRowHeightPadding = 6;

// Paths go to the exporter as bytes in the file system's encoding; QFile::decodeName turns such
// bytes back into a QString.
std::string Bytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The widths the columns start with, in average characters.
constexpr int kColumnChars[kColumnCount] = {28, 48, 12, 9, 18, 18, 18, 8, 7};

// A stream whose bytes go into `file`, for a command that writes to a
// stream; closing the stream does not commit the file.
std::FILE* StreamInto(OutputFile* file) {
  // No close function is set, so fclose flushes what is buffered into `file` and leaves the file
  // itself open. The stream keeps the bare pointer, so `file` must outlive it.
  cookie_io_functions_t functions{};
  functions.write = [](void* cookie, const char* bytes, size_t n) -> ssize_t {
    return static_cast<OutputFile*>(cookie)->Append(std::string_view(bytes, n))
               ? static_cast<ssize_t>(n)
               : -1;
  };
  return fopencookie(file, "w", functions);
}

// Whether `path`, once its links and ".." are resolved as far as it exists,
// lies in (or is) `directory`.
bool LiesIn(const std::string& path, const std::string& directory) {
  std::error_code error;
  const std::filesystem::path place = std::filesystem::weakly_canonical(path, error);
  if (error) return false;
  const std::filesystem::path root = std::filesystem::weakly_canonical(directory, error);
  if (error) return false;
  // Compares whole components, not text: with the root /a/cache, both /a/cache and /a/cache/x lie
  // in it, while /a/cache2 does not.
  auto p = place.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator
    if (p == place.end() || *p != *r) return false;
  }
  return true;
}

// The date of a WARC's warcinfo record: SOURCE_DATE_EPOCH when it is set
// (as for reproducible builds), else the time of the run.
std::optional<int64_t> WarcDate() {
  const QByteArray epoch = qgetenv("SOURCE_DATE_EPOCH");
  bool ok = false;
  const qlonglong seconds = epoch.toLongLong(&ok);
  // An unset, malformed or negative value counts as no date at all.
  if (ok && seconds >= 0) return seconds;
  return std::nullopt;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("zevview"));
  setWindowTitle(Tr("Zevro viewer"));
  setAcceptDrops(true);
  // The loader, the model and the filter are children of the window, which deletes them. The
  // filter sits between the model and the table, so row numbers seen in the table must be mapped
  // before they index the model's rows.
  model_ = new RecordModel(this);
  filter_ = new RecordFilter(model_, this);
  loader_ = new TableLoader(this);

  // Menus and the tool bar.
  QMenu* file = menuBar()->addMenu(Tr("&Cache"));
  QAction* open = file->addAction(Tr("&Open…"), this, &MainWindow::ChooseCache);
  open->setObjectName(QStringLiteral("open"));
  open->setShortcut(QKeySequence::Open);
  recent_menu_ = file->addMenu(Tr("Open &recent"));
  recent_menu_->setObjectName(QStringLiteral("recent"));
  file->addSeparator();
  export_list_ = file->addAction(Tr("&Export list…"), this, &MainWindow::ExportList);
  export_list_->setObjectName(QStringLiteral("exportList"));
  export_list_->setShortcut(Qt::CTRL | Qt::Key_E);
  make_mirror_ = file->addAction(Tr("Make &mirror…"), this, &MainWindow::MakeMirror);
  make_mirror_->setObjectName(QStringLiteral("makeMirror"));
  make_mirror_->setShortcut(Qt::CTRL | Qt::Key_M);
  make_warc_ = file->addAction(Tr("Make &WARC…"), this, &MainWindow::MakeWarc);
  make_warc_->setObjectName(QStringLiteral("makeWarc"));
  make_warc_->setShortcut(Qt::CTRL | Qt::Key_W);
  file->addSeparator();
  // Quitting goes through close(), so closeEvent stops the loader on this path too.
  QAction* quit = file->addAction(Tr("&Quit"), this, &QWidget::close);
  quit->setShortcut(QKeySequence::Quit);
  QMenu* record = menuBar()->addMenu(Tr("&Record"));
  open_in_browser_ = record->addAction(Tr("Open in &browser"), this, &MainWindow::OpenInBrowser);
  open_in_browser_->setObjectName(QStringLiteral("openInBrowser"));
  open_in_browser_->setShortcut(Qt::CTRL | Qt::Key_B);
  show_in_folder_ =
      record->addAction(Tr("Show cached file in &folder"), this, &MainWindow::ShowInFolder);
  show_in_folder_->setObjectName(QStringLiteral("showInFolder"));
  show_in_folder_->setShortcut(Qt::CTRL | Qt::Key_L);

  QToolBar* tools = addToolBar(Tr("Tools"));
  tools->setObjectName(QStringLiteral("tools"));
  tools->setMovable(false);
  tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tools->addAction(open);
  tools->addSeparator();
  // The tool bar holds the same action objects as the menus, so UpdateActions enables or disables
  // both places at once.
  for (QAction* action :
       {export_list_, make_mirror_, make_warc_, open_in_browser_, show_in_folder_}) {
    tools->addAction(action);
  }

  // The filter, the notice, the table and the preview.
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  auto* filter_row = new QHBoxLayout;
  filter_box_ = new QLineEdit(central);
  filter_box_->setObjectName(QStringLiteral("filter"));
  filter_box_->setPlaceholderText(Tr("Filter by title, address, type or the words of the pages"));
  filter_box_->setClearButtonEnabled(true);
  show_stale_ = new QCheckBox(Tr("Show &stale records"), central);
  show_stale_->setObjectName(QStringLiteral("showStale"));
  filter_row->addWidget(filter_box_, 1);
  filter_row->addWidget(show_stale_);
  layout->addLayout(filter_row);
  auto* notice_row = new QHBoxLayout;
  notice_ = new QLabel(central);
  notice_->setObjectName(QStringLiteral("notice"));
  notice_->setWordWrap(true);
  notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // With the width ignored, a long notice wraps instead of forcing the window wider. The counts
  // label in the status bar uses the same policy.
  notice_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  details_ = new QToolButton(central);
  details_->setText(Tr("Details…"));
  details_->setObjectName(QStringLiteral("details"));
  notice_row->addWidget(notice_, 1);
  notice_row->addWidget(details_);
  layout->addLayout(notice_row);
  notice_->hide();
  details_->hide();

  auto* splitter = new QSplitter(Qt::Horizontal, central);
  table_ = new QTableView(splitter);
  table_->setObjectName(QStringLiteral("table"));
  table_->setModel(filter_);
  table_->setSortingEnabled(true);
  // Column -1 means no sort column, so the table starts in the order in which the records were
  // read.
  table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setWordWrap(false);
  table_->verticalHeader()->hide();
  // Fixed rows of one height are not measured by their contents, which keeps a table of many
  // records quick.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + kRowHeightPadding);
  table_->horizontalHeader()->setHighlightSections(false);
  table_->horizontalHeader()->setStretchLastSection(true);
  const int average = fontMetrics().averageCharWidth();
  for (int column = 0; column < kColumnCount; ++column) {
    // With an average character 7 pixels wide, the first column starts at 28 * 7 = 196 pixels.
    table_->setColumnWidth(column, kColumnChars[column] * average);
  }
  preview_ = new PreviewPane(splitter);
  // The pane gets a pointer to the model's own rows, not a copy, and the numbers given to its Show
  // index them.
  preview_->SetRows(&model_->rows());
  connect(preview_, &PreviewPane::Showing, this, &MainWindow::ShowTitle);
  splitter->addWidget(table_);
  splitter->addWidget(preview_);
  // Width gained by enlarging the window is shared 3 to 2 between the table and the preview.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  layout->addWidget(splitter, 1);
  setCentralWidget(central);

  counts_ = new QLabel(this);
  counts_->setObjectName(QStringLiteral("counts"));
  counts_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("loadProgress"));
  // The loader's Progress signal is wired straight to setValue, so its numbers are thousandths of
  // the whole.
  progress_->setRange(0, 1000);
  progress_->setMaximumWidth(200);
  cancel_ = new QPushButton(Tr("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("cancelLoad"));
  statusBar()->addWidget(counts_, 1);
  statusBar()->addPermanentWidget(progress_);
  statusBar()->addPermanentWidget(cancel_);
  progress_->hide();
  cancel_->hide();

  connect(filter_box_, &QLineEdit::textChanged, this, [this](const QString& text) {
    filter_->SetWords(text);
    ShowCounts();
  });
  connect(show_stale_, &QCheckBox::toggled, this, [this](bool show) {
    filter_->SetShowStale(show);
    ShowCounts();
  });
  connect(details_, &QToolButton::clicked, this, [this] {
    // The box is built at the click, so it shows the notice and the damage lines as they stand at
    // that moment.
    QMessageBox box(QMessageBox::Warning, Tr("Damage in the cache index"), notice_->text(),
                    QMessageBox::Ok, this);
    box.setDetailedText(damage_.join(QLatin1Char('\n')));
    box.exec();
  });
  connect(cancel_, &QPushButton::clicked, loader_, &TableLoader::Cancel);
  // The selection model exists only once the table has its model; setModel would replace it and
  // drop this connection, so the connection comes after.
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &MainWindow::ShowSelected);
  // A new filter changes the table's layout and tells the selection
  // nothing when the selected row goes (record_model.cc).
  connect(filter_, &QAbstractItemModel::layoutChanged, this, [this] {
    // Sorting changes the layout as well, but leaves the same source row selected; the comparison
    // spares a new preview in that case.
    if (SelectedRow() != previewed_) ShowSelected();
  });
  connect(loader_, &TableLoader::Rows, this, [this](std::shared_ptr<RowBatch> rows) {
    // The batch is moved out of the shared pointer, not copied. A second slot on this signal would
    // find it emptied.
    model_->Append(std::make_unique<RowBatch>(std::move(*rows)));
    ShowCounts();
  });
  connect(loader_, &TableLoader::Titles, this,
          [this](std::shared_ptr<std::vector<TitleOf>> titles) { model_->SetTitles(*titles); });
  connect(loader_, &TableLoader::ReadingTexts, this, [this] {
    reading_texts_ = true;
    ShowCounts();
  });
  connect(loader_, &TableLoader::Words, this, [this](std::shared_ptr<PageWords> words) {
    filter_->SetPageWords(std::move(words));
    ShowCounts();
  });
  connect(loader_, &TableLoader::Progress, progress_, &QProgressBar::setValue);
  // The lines are kept for the details box, and their number is the count of unreadable parts that
  // OnFinished names.
  connect(loader_, &TableLoader::Damage, this,
          [this](const QString& line) { damage_.push_back(line); });
  connect(loader_, &TableLoader::Finished, this, &MainWindow::OnFinished);

  // These three come last because they use the actions, the selection model and the labels made
  // above. With no cache open, the exports start disabled and the counts label shows how to open
  // one.
  FillRecentMenu();
  UpdateActions();
  ShowCounts();
  resize(1200, 760);
}

// The loader, as a child, would be deleted only after the window's own members are gone, yet its
// signals write to them; so it is stopped while they still exist.
MainWindow::~MainWindow() { loader_->Stop(); }

void MainWindow::closeEvent(QCloseEvent* event) {
  // Stop is called here, in the destructor and before each opening, so it has to bear being called
  // when nothing is running and more than once.
  loader_->Stop();
  event->accept();
}

void MainWindow::OpenCache(const QString& directory) {
  // Stopped before anything is cleared: rows, words or damage lines from the old run would
  // otherwise land among those of the new cache.
  loader_->Stop();
  cache_ = directory;
  damage_.clear();
  // The mirror belongs to the cache that was open. Were it kept, OpenInBrowser would look for the
  // new cache's records in it; the places of its copies go with it.
  mirror_.clear();
  copies_.clear();
  result_ = ReadResult();
  notice_->hide();
  details_->hide();
  table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  filter_->sort(-1);
  filter_->SetPageWords(nullptr);
  model_->Clear();
  // The old row number means nothing once the rows are cleared; the pane is handed the rows again
  // for the same reason.
  previewed_.reset();
  preview_->SetRows(&model_->rows());
  ShowTitle({});
  // Set before UpdateActions and ShowCounts, which read it: the exports are disabled and the
  // counts say that reading goes on. The loader starts last, when all state is that of the new
  // cache.
  loading_ = true;
  reading_texts_ = false;
  progress_->setValue(0);
  progress_->show();
  cancel_->show();
  UpdateActions();
  ShowCounts();
  loader_->Start(directory);
}

void MainWindow::OnFinished(const ReadResult& result) {
  loading_ = false;
  reading_texts_ = false;
  // Stored before UpdateActions below, which decides from the status whether the exports are
  // offered.
  result_ = result;
  progress_->hide();
  cancel_->hide();
  const QString index = QFile::decodeName(QByteArray::fromStdString(result.index_path));
  switch (result.status) {
    case ReadStatus::kOk:
      // A cache enters the recent list when it was read, wholly or with damage. One without a
      // usable index, or whose reading was cancelled, does not.
      Remember(cache_);
      break;
    case ReadStatus::kNoIndex:
      ShowNotice(
          Tr("There is no cache index here: %1 was not found or cannot be read.").arg(index));
      break;
    case ReadStatus::kNotAHashFile:
      ShowNotice(Tr("%1 is not a cache index (it is no hash file of the database library); "
                    "nothing could be read.")
                     .arg(index));
      details_->show();
      break;
    case ReadStatus::kDamaged:
      Remember(cache_);
      // Tr gets both forms and the count to choose by: with one damage line the text says "1
      // part", with three "3 parts". The index path then fills %1 and the count %2.
      ShowNotice(Tr("%1 is damaged: %2 part could not be read. The records that could be "
                    "read are shown.",
                    "%1 is damaged: %2 parts could not be read. The records that could be "
                    "read are shown.",
                    static_cast<unsigned long>(damage_.size()))
                     .arg(index)
                     .arg(damage_.size()));
      details_->show();
      break;
    case ReadStatus::kCancelled:
      // Cancelling can come in two phases. Once all rows are in, just titles and words are
      // lacking; before that, records are lacking too.
      ShowNotice(result.all_rows
                     ? Tr("The reading of the pages was cancelled: every record is shown, but "
                          "not every title, and the filter looks only at titles, addresses and "
                          "types.")
                     : Tr("The reading was cancelled: only the records read until then are "
                          "shown."));
      break;
  }
  // A cancelled reading is left out because its own notice already tells what the table or the
  // filter lacks.
  if (result.all_rows && !result.words && result.status != ReadStatus::kCancelled) {
    const QString words =
        Tr("The words of the pages could not be kept (no temporary file could be made): the filter "
           "looks only at titles, addresses and types.");
    // Added to a notice already up, such as the one on damage, instead of replacing it. isHidden
    // tells of the label's own state, while isVisible would also be false as long as the window is
    // not shown.
    ShowNotice(!notice_->isHidden() ? notice_->text() + QLatin1Char(' ') + words : words);
  }
  UpdateActions();
  ShowCounts();
}

void MainWindow::ShowTitle(const QString& showing) {
  QString title = Tr("Zevro viewer");
  // Built from the end forwards: a page shown as "Home" from /a/cache gives "Home – /a/cache –
  // Zevro viewer", and empty parts are left out with their dashes.
  if (!cache_.isEmpty()) title = QDir::toNativeSeparators(cache_) + QStringLiteral(" – ") + title;
  if (!showing.isEmpty()) title = showing + QStringLiteral(" – ") + title;
  setWindowTitle(title);
}

void MainWindow::ShowNotice(const QString& text) {
  notice_->setText(text);
  notice_->show();
}

void MainWindow::ShowCounts() {
  if (cache_.isEmpty()) {
    counts_->setText(Tr("Open a cache folder (Ctrl+O), or drop one on the window."));
    return;
  }
  size_t live = 0;
  size_t stale = 0;
  // Walks all rows at each call. Stale rows are not part of the first number: 100 rows of which 7
  // are stale read "93 records, 7 stale". The third number is what the filter lets through.
  for (const RecordRow& row : model_->rows()) (row.stale ? stale : live) += 1;
  QString text = Tr("%1 records, %2 stale; %3 shown").arg(live).arg(stale).arg(filter_->rowCount());
  if (loading_) {
    text += QStringLiteral(" – ") +
            (reading_texts_ ? Tr("reading the pages' words; until then the filter looks only at "
                                 "titles, addresses and types…")
                            : Tr("reading…"));
  }
  counts_->setText(text);
}

void MainWindow::UpdateActions() {
  // A damaged or cancelled reading still allows the exports, as these read the folder anew and do
  // not depend on the rows in the table.
  const bool readable = !cache_.isEmpty() && !loading_ && result_.status != ReadStatus::kNoIndex &&
                        result_.status != ReadStatus::kNotAHashFile;
  export_list_->setEnabled(readable);
  make_mirror_->setEnabled(readable);
  make_warc_->setEnabled(readable);
  const std::optional<size_t> row = SelectedRow();
  const RecordRow* record = row ? &model_->rows()[*row] : nullptr;
  // The browser opens a mirror's copy, and mirrors are made of live records, so a stale one is
  // refused. Showing the folder needs just the cached file, so it works for stale records and
  // during loading.
  open_in_browser_->setEnabled(readable && record != nullptr && !record->stale &&
                               record->HasFile());
  show_in_folder_->setEnabled(record != nullptr && record->file_present);
}

void MainWindow::ShowSelected() {
  // Remembered before the pane is told, as the layoutChanged handler compares against it to see
  // whether the selection has moved.
  previewed_ = SelectedRow();
  preview_->Show(previewed_);
  UpdateActions();
}

std::optional<size_t> MainWindow::SelectedRow() const {
  const QModelIndex current = table_->selectionModel()->currentIndex();
  if (!current.isValid()) return std::nullopt;
  // The source row stays the same however the table is sorted or filtered, as long as the model's
  // rows are not cleared. A current row that the filter has dropped maps to nothing and gives
  // nullopt.
  const QModelIndex source = filter_->mapToSource(current);
  if (!source.isValid()) return std::nullopt;
  return static_cast<size_t>(source.row());
}

void MainWindow::ChooseCache() {
  const QString directory = QFileDialog::getExistingDirectory(
      this, Tr("Open cache folder"), cache_.isEmpty() ? QDir::homePath() : cache_);
  if (!directory.isEmpty()) OpenCache(directory);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  dropped_.clear();
  const QList<QUrl> urls = event->mimeData()->urls();
  // Just a single local folder is accepted. For anything else the event stays unaccepted and
  // dropped_ empty, so no earlier drag's folder can be taken for this one.
  if (urls.size() == 1 && urls.front().isLocalFile() &&
      QFileInfo(urls.front().toLocalFile()).isDir()) {
    dropped_ = urls.front().toLocalFile();
    event->acceptProposedAction();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  // The drop's data is asked of the source once more; where that gives
  // nothing (seen with a Qt source on a bare X server), the folder offered
  // when the drag entered is the one dropped.
  const QList<QUrl> urls = event->mimeData()->urls();
  const QString folder =
      urls.size() == 1 && urls.front().isLocalFile() ? urls.front().toLocalFile() : dropped_;
  dropped_.clear();
  // Checked again because the folder may have gone since the drag entered, and because the drop's
  // own data has not been checked yet.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
  event->acceptProposedAction();
  OpenCache(folder);
}

void MainWindow::Remember(const QString& directory) {
  // A relative path, as from the command line, would mean another folder when the viewer is next
  // started elsewhere.
  const QString path = QFileInfo(directory).absoluteFilePath();
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("zevro"),
                     QStringLiteral("zevview"));
  QStringList recent = settings.value(QLatin1String(kRecentKey)).toStringList();
  // Removing before prepending moves a known folder to the front without listing it twice: opening
  // B with A, B, C listed gives B, A, C.
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > kRecentCaches) recent.removeLast();
  settings.setValue(QLatin1String(kRecentKey), recent);
  FillRecentMenu();
}

void MainWindow::FillRecentMenu() {
  recent_menu_->clear();
  // The format, scope and names must match those in Remember, or the menu would read another file
  // than the one written there.
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("zevro"),
                     QStringLiteral("zevview"));
  const QStringList recent = settings.value(QLatin1String(kRecentKey)).toStringList();
  for (int i = 0; i < recent.size(); ++i) {
    const QString path = recent[i];
    // The numbers become keyboard mnemonics, so "&1" answers to the key 1. The path is captured by
    // value because the list it comes from ends with this function.
    QAction* action = recent_menu_->addAction(
        QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path)), this,
        [this, path] { OpenCache(path); });
    action->setObjectName(QStringLiteral("recent%1").arg(i + 1));
  }
  recent_menu_->setEnabled(!recent.isEmpty());
}

// True lets the caller go on. On false the user has already been told, so callers just return.
bool MainWindow::OutsideCache(const QString& path) {
  if (!LiesIn(Bytes(path), Bytes(cache_))) return true;
  QMessageBox::warning(this, Tr("Zevro viewer"),
                       Tr("%1 lies in the cache %2. The cache is never an output: choose "
                          "another place.")
                           .arg(path, cache_));
  return false;
}

void MainWindow::Report(const QString& title, const QString& summary, int status, bool cancelled,
                        const QString& messages) {
  QMessageBox box(this);
  box.setObjectName(QStringLiteral("jobReport"));
  box.setWindowTitle(title);
  // Cancelling is asked first, since the status of a cancelled job says nothing the user needs. Of
  // the rest, kExitOk and kExitDamaged left a result behind, and other statuses are reported as
  // nothing written.
  if (cancelled) {
    box.setIcon(QMessageBox::Information);
    box.setText(Tr("Cancelled. Nothing of it was left behind."));
  } else if (status == exporter::kExitOk) {
    box.setIcon(QMessageBox::Information);
    box.setText(summary);
  } else {
    box.setIcon(QMessageBox::Warning);
    box.setText(status == exporter::kExitDamaged
                    ? summary + QStringLiteral("\n\n") +
                          Tr("Not everything could be read or written; the details say what.")
                    : Tr("Nothing was written: there is no readable cache index."));
  }
  if (!messages.isEmpty()) {
    box.setDetailedText(messages);
    // The first 600 characters are put in plain view when something went wrong; the details hold
    // the whole text.
    if (status != exporter::kExitOk) box.setInformativeText(messages.left(600));
  }
  box.exec();
}

void MainWindow::ExportList() {
  QString format_filter;
  const QString csv = Tr("CSV (*.csv)");
  const QString json = Tr("JSON lines (*.json)");
  const QString path = QFileDialog::getSaveFileName(
      this, Tr("Export list"), QDir::home().filePath(QStringLiteral("cache.csv")),
      csv + QStringLiteral(";;") + json, &format_filter);
  if (path.isEmpty() || !OutsideCache(path)) return;
  exporter::ListOptions options;
  options.cache_directory = Bytes(cache_);
  // The list follows the checkbox for stale records, but the words in the filter box are not
  // passed on: records they hide are exported as well.
  options.stale = show_stale_->isChecked();
  // Either sign is enough: a name ending in ".json" gives JSON even under the CSV filter, and the
  // JSON filter gives JSON whatever the name.
  options.format = format_filter == json || path.endsWith(QStringLiteral(".json"))
                       ? exporter::RowFormat::kJson
                       : exporter::RowFormat::kCsv;
  const QFileInfo info(path);
  // The tree is declared before the file so that it is destroyed after it.
  std::unique_ptr<OutputTree> tree = OpenOutputTree(Bytes(info.absolutePath()), false);
  std::unique_ptr<OutputFile> out =
      tree != nullptr ? tree->Create({}, Bytes(info.fileName())) : nullptr;
  std::FILE* stream = out != nullptr ? StreamInto(out.get()) : nullptr;
  if (stream == nullptr) {
    Report(Tr("Export list"), {}, exporter::kExitDamaged, false,
           Tr("%1 cannot be written.").arg(path));
    return;
  }
  JobOutcome outcome = RunJob(this, Tr("Exporting the list…"), stream,
                              [&options](const exporter::ExportContext& context) {
                                return exporter::RunList(options, context);
                              });
  // Closing pushes the last buffered bytes into `out`, so it must come before Commit and before
  // `out` is released. A failure here means that the list is incomplete.
  const bool closed = std::fclose(stream) == 0;
  const bool keep = outcome.status == exporter::kExitOk || outcome.status == exporter::kExitDamaged;
  // A list from a damaged cache is still kept. If the stream did not close well, Commit is not
  // tried, and the status changes so that Report does not announce success.
  if (keep && !(closed && out->Commit())) {
    outcome.status = exporter::kExitDamaged;
    outcome.messages += Tr("%1 cannot be written.").arg(path);
  }
  out.reset();  // a file not committed is removed
  Report(Tr("Export list"), Tr("The list is in %1.").arg(path), outcome.status, outcome.cancelled,
         outcome.messages);
}

void MainWindow::MakeMirror() {
  QFileDialog dialog(this, Tr("Make mirror: the folder of the mirror"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // An existing folder may be chosen, and the dialog does not ask whether to replace it.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setLabelText(QFileDialog::Accept, Tr("Make mirror"));
  dialog.setDirectory(QDir::homePath());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString directory = dialog.selectedFiles().front();
  if (!OutsideCache(directory)) return;
  // Asked before the run, which may make the folder itself; afterwards the two cases could not be
  // told apart. A folder that was there before is thus not removed on cancelling.
  const bool existed = QFileInfo::exists(directory);
  exporter::MirrorOptions options{Bytes(cache_), Bytes(directory)};
  exporter::RunSummary made;
  const JobOutcome outcome = RunJob(this, Tr("Making the mirror…"), nullptr,
                                    [&options, &made](const exporter::ExportContext& context) {
                                      return exporter::RunMirror(options, context, &made);
                                    });
  // The command takes back its copies; the folder it made goes too (when
  // it is empty).
  if (outcome.cancelled && !existed) QDir().rmdir(directory);
  // The new mirror becomes the one that OpenInBrowser uses. The places known so far are dropped so
  // that CopyIn works them out again.
  if (outcome.status == exporter::kExitOk || outcome.status == exporter::kExitDamaged) {
    mirror_ = directory;
    copies_.clear();
  }
  Report(Tr("Make mirror"), QString::fromStdString(exporter::MirrorSummaryText(made)),
         outcome.status, outcome.cancelled, outcome.messages);
}

void MainWindow::MakeWarc() {
  const QString path = QFileDialog::getSaveFileName(
      this, Tr("Make WARC"), QDir::home().filePath(QStringLiteral("cache.warc.gz")),
      Tr("WARC files (*.warc.gz)"));
  if (path.isEmpty() || !OutsideCache(path)) return;
  // The command gets the path and writes the file itself, so RunJob is given no stream, unlike in
  // ExportList.
  exporter::WarcOptions options{Bytes(cache_), Bytes(path), WarcDate()};
  exporter::RunSummary made;
  const JobOutcome outcome = RunJob(this, Tr("Making the WARC file…"), nullptr,
                                    [&options, &made](const exporter::ExportContext& context) {
                                      return exporter::RunWarc(options, context, &made);
                                    });
  Report(Tr("Make WARC"), QString::fromStdString(exporter::WarcSummaryText(made)), outcome.status,
         outcome.cancelled, outcome.messages);
}

// Gives the path of the record's copy, or an empty string when the plan has none. The places are
// worked out at the first request and kept in copies_ until the mirror or the cache changes.
QString MainWindow::CopyIn(const QString& mirror, const RecordRow& row) {
  if (copies_.empty()) {
    // Where the mirror placed each copy: the live records read again, as
    // the mirror read them.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> quiet(std::fopen("/dev/null", "w"),
                                                          &std::fclose);
    exporter::ExportContext context;
    context.env = &PosixEnv();
    // Reading the records again would repeat messages about damage, so both streams lead to
    // /dev/null.
    context.err = quiet.get();
    context.out = quiet.get();
    if (quiet == nullptr) return {};
    const exporter::LiveRecords live = exporter::ReadLiveRecords(Bytes(cache_), context);
    const exporter::MirrorPlan plan = exporter::PlanMirror(live);
    for (size_t k = 0; k < plan.copies.size(); ++k) {
      // A plan's copy is an index into the live records, which is not a row of the table, where
      // stale records count too. The record's offset is the key both sides share.
      copies_.emplace(live.records[plan.copies[k]].offset,
                      exporter::MirrorHref(plan.layout.PlaceOf(k)));
    }
  }
  const auto found = copies_.find(row.offset);
  if (found == copies_.end()) return {};
  return QDir(mirror).filePath(QFile::decodeName(QByteArray::fromStdString(found->second)));
}

void MainWindow::OpenInBrowser() {
  const std::optional<size_t> selected = SelectedRow();
  if (!selected) return;
  // A copy, so that it holds whatever becomes of the model's rows while the job below runs.
  const RecordRow row = model_->rows()[*selected];
  // A mirror is made for the first record opened; later ones reuse it, including one the user made
  // with MakeMirror.
  if (mirror_.isEmpty()) {
    // Kept as a member because the browser reads the files after this function has returned;
    // QTemporaryDir removes the folder when it is destroyed.
    if (temporary_ == nullptr) {
      temporary_ =
          std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("zevview-XXXXXX")));
      if (!temporary_->isValid()) {
        temporary_.reset();
        Report(Tr("Open in browser"), {}, exporter::kExitDamaged, false,
               Tr("No temporary folder could be made for the mirror."));
        return;
      }
    }
    const QString directory = temporary_->filePath(QStringLiteral("mirror"));
    exporter::MirrorOptions options{Bytes(cache_), Bytes(directory)};
    const JobOutcome outcome = RunJob(this, Tr("Making a mirror to open in the browser…"), nullptr,
                                      [&options](const exporter::ExportContext& context) {
                                        return exporter::RunMirror(options, context);
                                      });
    // A mirror made from a damaged cache is still used. After any other failure or a cancelled
    // job, mirror_ stays empty, so the next attempt makes it afresh.
    if (outcome.status != exporter::kExitOk && outcome.status != exporter::kExitDamaged) {
      Report(Tr("Open in browser"), {}, outcome.status, outcome.cancelled, outcome.messages);
      return;
    }
    mirror_ = directory;
    copies_.clear();
  }
  const QString copy = CopyIn(mirror_, row);
  // The plan says where the copy should be, not that it is there: the file may not have been
  // written, or may have been removed since.
  if (copy.isEmpty() || !QFileInfo(copy).isFile()) {
    Report(Tr("Open in browser"), {}, exporter::kExitDamaged, false,
           Tr("The mirror holds no copy of this record."));
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(copy))) {
    Report(Tr("Open in browser"), {}, exporter::kExitDamaged, false,
           Tr("No browser could be started for %1.").arg(copy));
  }
}

void MainWindow::ShowInFolder() {
  const std::optional<size_t> selected = SelectedRow();
  if (!selected) return;
  const RecordRow& row = model_->rows()[*selected];
  if (row.file_path.empty()) return;
  // Opens the folder that holds the file, not the file itself, which would start whatever program
  // is set for its type.
  const QString folder =
      QFileInfo(QFile::decodeName(QByteArray::fromStdString(row.file_path))).absolutePath();
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) {
    Report(Tr("Show cached file in folder"), {}, exporter::kExitDamaged, false,
           Tr("No file manager could be started for %1.").arg(folder));
  }
}

}  // namespace zevro::viewer
