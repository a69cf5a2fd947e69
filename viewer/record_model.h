// The table of records: a model over the rows read so far (rows come in
// batches while the reading goes on; titles after them), and the proxy that
// sorts it by any column and filters it by the check box for stale records
// and the words of the filter box: in the title, address and type, or,
// once they are read, in the text of the row's page (page_words.h).
#ifndef ZEVRO_VIEWER_RECORD_MODEL_H_
#define ZEVRO_VIEWER_RECORD_MODEL_H_

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <memory>
#include <vector>

#include "exporter/search/snippet.h"
#include "viewer/logic/cache_rows.h"
#include "viewer/logic/page_words.h"

namespace zevro::viewer {

enum class Column {
  kTitle,
  kAddress,
  kType,
  kSize,
  kLastVisited,
  kLastChanged,
  kExpires,
  kFile,
  kStatus,
};
inline constexpr int kColumnCount = 9;

class RecordModel final : public QAbstractTableModel {
 public:
  explicit RecordModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void Clear();
  void Append(std::unique_ptr<RowBatch> rows);
  void SetTitles(const std::vector<TitleOf>& titles);

  const std::vector<RecordRow>& rows() const { return rows_; }
  // The texts the filter looks in, in lower case: title, address, type.
  const QString& Haystack(int row) const { return haystack_[static_cast<size_t>(row)]; }

 private:
  std::vector<RecordRow> rows_;
  std::vector<QString> haystack_;
};

class RecordFilter final : public QSortFilterProxyModel {
 public:
  explicit RecordFilter(RecordModel* model, QObject* parent = nullptr);

  void SetShowStale(bool show);
  // Rows whose title, address and type hold every word of `words` (case-
  // blind, as parts of them), or whose page holds every word of it as
  // zevexport search finds them (the last one as the start of a word, as
  // it is still being typed).
  void SetWords(const QString& words);
  // The words of the rows' pages, once read; nullptr until then.
  void SetPageWords(std::shared_ptr<PageWords> words);
  bool showStale() const { return show_stale_; }
  const std::shared_ptr<PageWords>& page_words() const { return page_words_; }

  // The tool tip of a row that its page's words let in also shows the
  // piece of the page's text where they are (snippet.h), the words marked.
  QVariant data(const QModelIndex& index, int role) const override;

 protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;
  // Straight from the rows, with no text made per comparison.
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  void FindPageWords();
  void Refilter();

  RecordModel* model_;
  bool show_stale_ = false;
  QStringList words_;
  exporter::SearchWords search_;
  std::shared_ptr<PageWords> page_words_;
  RowSet by_words_;  // the rows whose page holds the words
  // The snippet of the last row asked for.
  mutable int snippet_row_ = -1;
  mutable QString snippet_;
};

}  // namespace zevro::viewer

#endif  // ZEVRO_VIEWER_RECORD_MODEL_H_
