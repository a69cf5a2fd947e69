/*
 * Holds the records behind the table and decides which of them are shown and in what order.
 * RecordModel stores the rows and, at the same positions, one case-folded search string for each;
 * rows arrive in batches and titles may be filled in later. RecordFilter sits between model and
 * view: it matches the typed words against those strings or, failing that, against the pages'
 * texts, and adds a snippet to the tool tip of rows whose text matched. Its per-row results use
 * the model's row numbers, so they are computed anew before the filter runs whenever the words or
 * the page texts change.
 */
#include "viewer/record_model.h"

#include <QBrush>
#include <QFont>
#include <QPalette>

#include "exporter/common/iso_date.h"
#include "platform/ansi.h"
#include "platform/env.h"
#include "viewer/texts.h"

namespace zevro::viewer {
namespace {

QString Ansi(const std::string& bytes) { return QString::fromStdString(AnsiToUtf8(bytes)); }

QString Date(int32_t seconds) {
  // Zero stands for no date and gives an empty cell, not the first day of 1970.
  if (seconds == 0) return {};
  QString text = QString::fromStdString(exporter::IsoDate(seconds));
  // "YYYY-MM-DDThh:mm:ssZ" read more easily with a space.
  text.replace(QLatin1Char('T'), QLatin1Char(' '));
  return text;
}

// A piece of a snippet for the tool tip, escaped: a word (or a run of
// signs) longer than the snippet itself is cut, so that a page's word of
// megabytes does not become a tool tip of megabytes.
QString SnippetPiece(std::string_view utf8) {
  QString piece = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  const auto most = static_cast<qsizetype>(exporter::kSnippetChars);
  if (piece.size() > most) {
    // The length counts UTF-16 units. If the last unit kept would be the first half of a surrogate
    // pair, it is dropped too: with a limit of 10 and such a half at position 9, nine units stay.
    piece.truncate(piece.at(most - 1).isHighSurrogate() ? most - 1 : most);
    piece += QString::fromUtf8(exporter::kSnippetCut.data(),
                               static_cast<qsizetype>(exporter::kSnippetCut.size()));
  }
  // Escaping comes after the cut, so an entity such as "&amp;" is never split.
  return piece.toHtmlEscaped();
}

// The line breaks keep a typed "ab" from matching a title that ends in "a" followed by an address
// that starts with "b". The folding has to be the same as in SetWords, because contains() compares
// exactly.
QString HaystackOf(const RecordRow& row) {
  return (QString::fromStdString(row.title) + QLatin1Char('\n') + Ansi(row.url) +
          QLatin1Char('\n') + Ansi(row.content_type))
      .toCaseFolded();
}

}  // namespace

RecordModel::RecordModel(QObject* parent) : QAbstractTableModel(parent) {}

int RecordModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent is a record, and records have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RecordModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant RecordModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<size_t>(index.row()) >= rows_.size()) return {};
  const RecordRow& row = rows_[static_cast<size_t>(index.row())];
  const auto column = static_cast<Column>(index.column());
  // The tool tip repeats the full cell text, which helps where the column is too narrow;
  // RecordFilter::data builds on this value.
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    switch (column) {
      case Column::kTitle:
        return QString::fromStdString(row.title);
      case Column::kAddress:
        return Ansi(row.url);
      case Column::kType:
        return Ansi(row.content_type);
      case Column::kSize:
        return QString::number(row.size);
      case Column::kLastVisited:
        return Date(row.last_visited);
      case Column::kLastChanged:
        return Date(row.last_changed);
      case Column::kExpires:
        return Date(row.expires);
      case Column::kFile:
        return row.file_present ? Tr("yes") : Tr("no");
      case Column::kStatus:
        return row.stale ? Tr("stale") : Tr("live");
    }
  }
  if (role == Qt::TextAlignmentRole && column == Column::kSize) {
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  }
  // Stale records in a style of their own: grey and slanted.
  if (row.stale && role == Qt::ForegroundRole)
    return QBrush(QPalette().color(QPalette::PlaceholderText));
  if (row.stale && role == Qt::FontRole) {
    QFont font;
    font.setItalic(true);
    return font;
  }
  return {};
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (static_cast<Column>(section)) {
    case Column::kTitle:
      return Tr("Title");
    case Column::kAddress:
      return Tr("Address");
    case Column::kType:
      return Tr("Type");
    case Column::kSize:
      return Tr("Size");
    case Column::kLastVisited:
      return Tr("Last visited");
    case Column::kLastChanged:
      return Tr("Last changed");
    case Column::kExpires:
      return Tr("Expires");
    case Column::kFile:
      return Tr("Cached file");
    case Column::kStatus:
      return Tr("Status");
  }
  return {};
}

// Gives up the capacity as well, so a large cache does not keep its memory after it is closed. The
// vectors themselves stay in place, but references to single rows end here.
void RecordModel::Clear() {
  beginResetModel();
  rows_.clear();
  rows_.shrink_to_fit();
  haystack_.clear();
  haystack_.shrink_to_fit();
  endResetModel();
}

void RecordModel::Append(std::unique_ptr<RowBatch> rows) {
  // An empty batch must not reach beginInsertRows, whose last row would then lie before its first.
  if (rows == nullptr || rows->empty()) return;
  const int first = static_cast<int>(rows_.size());
  // The range is inclusive: 50 rows added to 100 are announced as 100 to 149.
  beginInsertRows({}, first, first + static_cast<int>(rows->size()) - 1);
  for (RecordRow& row : *rows) {
    // The search string is made before the row is moved from, as its strings are no longer usable
    // afterwards. Both vectors grow together so that one index fits both.
    haystack_.push_back(HaystackOf(row));
    rows_.push_back(std::move(row));
  }
  endInsertRows();
}

// Sends one signal for the span of all changed rows instead of one for each title: titles for rows
// 7, 3 and 12 announce 3 to 12. Titles for rows that do not exist are skipped.
void RecordModel::SetTitles(const std::vector<TitleOf>& titles) {
  if (titles.empty()) return;
  size_t low = rows_.size();
  size_t high = 0;
  for (const TitleOf& title : titles) {
    if (title.row >= rows_.size()) continue;
    rows_[title.row].title = title.title;
    // The title is part of the search string, so this is renewed before the signal, on which the
    // filter may test the row again.
    haystack_[title.row] = HaystackOf(rows_[title.row]);
    low = std::min(low, title.row);
    high = std::max(high, title.row);
  }
  if (low <= high) {
    emit dataChanged(index(static_cast<int>(low), 0), index(static_cast<int>(high), 0));
  }
}

RecordFilter::RecordFilter(RecordModel* model, QObject* parent)
    : QSortFilterProxyModel(parent), model_(model) {
  setSourceModel(model);
}

// The rows shown are found again in one change of layout, not by
// invalidateFilter(): in Qt 6.4 that removes and inserts the rows range by
// range, which took 0.9 s when a word narrowed 95 000 rows to 12 000
// scattered ones (against 11 ms this way; bench/README.md).
void RecordFilter::Refilter() { invalidate(); }

// The page matches and the snippet depend only on the words and texts, so they are kept.
void RecordFilter::SetShowStale(bool show) {
  show_stale_ = show;
  Refilter();
}

void RecordFilter::SetWords(const QString& words) {
  // Folded like the search strings. Repeated spaces yield no empty words, and an empty box yields
  // no words at all, which lets every row through apart from hidden stale ones.
  words_ = words.toCaseFolded().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  search_ = exporter::SearchWords::Of(words.toStdString(), true);
  // Must come before Refilter(), because filterAcceptsRow reads by_words_.
  FindPageWords();
  Refilter();
}

void RecordFilter::SetPageWords(std::shared_ptr<PageWords> words) {
  page_words_ = std::move(words);
  FindPageWords();
  Refilter();
}

void RecordFilter::FindPageWords() {
  // No source row is -1, so the next tool tip builds its snippet from the new words.
  snippet_row_ = -1;
  by_words_.clear();
  if (page_words_ != nullptr && !search_.words.empty()) {
    by_words_ = page_words_->RowsHolding(search_);
  }
}

bool RecordFilter::filterAcceptsRow(int source_row, const QModelIndex&) const {
  const auto at = static_cast<size_t>(source_row);
  const RecordRow& row = model_->rows()[at];
  if (row.stale && !show_stale_) return false;
  const QString& haystack = model_->Haystack(source_row);
  for (const QString& word : words_) {
    // The first word not found in the title, address or type hands the decision to the page text,
    // for the search as a whole. With "red fox" and only "red" in the title, the row stays only if
    // its flag in by_words_ is set. Rows beyond the end of by_words_ count as not matching.
    if (!haystack.contains(word)) return at < by_words_.size() && by_words_[at];
  }
  return true;
}

QVariant RecordFilter::data(const QModelIndex& index, int role) const {
  QVariant value = QSortFilterProxyModel::data(index, role);
  if (role != Qt::ToolTipRole || !index.isValid()) return value;
  const int source = mapToSource(index).row();
  const auto at = static_cast<size_t>(source);
  if (source < 0 || at >= by_words_.size() || !by_words_[at]) return value;
  // One snippet is kept, by source row, so asking again for the same row's tool tip, in whatever
  // column, does not call SnippetOf again.
  if (snippet_row_ != source) {
    snippet_row_ = source;
    snippet_.clear();
    const exporter::Snippet snippet = SnippetOf(PosixEnv(), model_->rows()[at], search_);
    const std::string_view text = snippet.text;
    size_t from = 0;
    // The marks must be in order and must not overlap, since each piece starts where the last one
    // ended. "a red fox" with the mark 2 to 5 gives "a ", a bold "red" and " fox".
    for (const auto& [begin, end] : snippet.marks) {
      snippet_ += SnippetPiece(text.substr(from, begin - from));
      snippet_ += QStringLiteral("<b>") + SnippetPiece(text.substr(begin, end - begin)) +
                  QStringLiteral("</b>");
      from = end;
    }
    snippet_ += SnippetPiece(text.substr(from));
  }
  if (snippet_.isEmpty()) return value;
  // The cell text is escaped only here, where it becomes part of HTML; without a snippet it is
  // returned as it was.
  return QStringLiteral("<p>%1</p><p>%2</p>").arg(value.toString().toHtmlEscaped(), snippet_);
}

// Both indexes belong to the source model, so their rows need no mapping. Stored values are
// compared, not the displayed text: size 9 comes before 10. Titles and addresses compare by bytes,
// which puts "Zoo" before "apple".
bool RecordFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const RecordRow& a = model_->rows()[static_cast<size_t>(left.row())];
  const RecordRow& b = model_->rows()[static_cast<size_t>(right.row())];
  switch (static_cast<Column>(left.column())) {
    case Column::kTitle:
      return a.title < b.title;
    case Column::kAddress:
      return a.url < b.url;
    case Column::kType:
      return a.content_type < b.content_type;
    case Column::kSize:
      return a.size < b.size;
    case Column::kLastVisited:
      return a.last_visited < b.last_visited;
    case Column::kLastChanged:
      return a.last_changed < b.last_changed;
    case Column::kExpires:
      return a.expires < b.expires;
    case Column::kFile:
      return a.file_present < b.file_present;
    case Column::kStatus:
      return a.stale < b.stale;
  }
  return false;
}

}  // namespace zevro::viewer
