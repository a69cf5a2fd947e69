// The preview beside the table: the selected record's cached file as an
// image, a page, text, or the hex view of its first bytes (logic/preview.h
// says which, and within which bounds). A page is rendered by a text
// browser whose links, images and frames come from the cache itself:
// clicking a link opens the cached target, with back and forward, and an
// address that is not in the cache says so. Nothing is fetched from the
// network, ever.
#ifndef ZEVRO_VIEWER_PREVIEW_PANE_H_
#define ZEVRO_VIEWER_PREVIEW_PANE_H_

#include <QTextBrowser>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/logic/preview.h"

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
class QScrollArea;

namespace zevro::viewer {

// The page view: every resource it asks for is looked up in the cache.
class CacheBrowser final : public QTextBrowser {
  Q_OBJECT

 public:
  explicit CacheBrowser(QWidget* parent = nullptr);

  // The rows of the cache being shown (owned by the table's model).
  void SetRows(const std::vector<RecordRow>* rows);
  // Shows row `row`'s page, starting a new history.
  void ShowRow(size_t row);
  QVariant loadResource(int type, const QUrl& name) override;

 signals:
  // What is shown now: the page's address, or that an address is not in
  // the cache.
  void Showing(const QString& what);

 private:
  void Follow(const QUrl& url);
  QString PageOf(size_t row);
  QString MissingPage(const std::string& address);
  const CacheAddresses& Addresses();

  const std::vector<RecordRow>* rows_ = nullptr;
  std::optional<CacheAddresses> addresses_;
  size_t addresses_of_ = 0;  // the row count the addresses were made from
  std::vector<std::string> missing_;
};

class PreviewPane final : public QWidget {
  Q_OBJECT

 public:
  explicit PreviewPane(QWidget* parent = nullptr);

  void SetRows(const std::vector<RecordRow>* rows);
  // Shows row `row` of the rows, or nothing.
  void Show(std::optional<size_t> row);

 signals:
  // What is shown now, in a few words (an address, or that it is not in
  // the cache); empty for nothing.
  void Showing(const QString& what);

 private:
  void ShowMessage(const QString& text);

  const std::vector<RecordRow>* rows_ = nullptr;
  QStackedWidget* stack_;
  QLabel* message_;
  QScrollArea* image_area_;
  QLabel* image_;
  QWidget* page_;
  CacheBrowser* browser_;
  QToolButton* back_;
  QToolButton* forward_;
  QLabel* address_;
  QPlainTextEdit* text_;
};

}  // namespace zevro::viewer

#endif  // ZEVRO_VIEWER_PREVIEW_PANE_H_
