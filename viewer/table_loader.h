// Reads a cache's rows on a thread of its own (logic/cache_rows.h) and
// hands them to the window's thread as they come, so that the window never
// waits for the reading: batches of rows, titles, progress, damage, the
// pages' words, and the end. Cancel ends the reading soon after.
#ifndef ZEVRO_VIEWER_TABLE_LOADER_H_
#define ZEVRO_VIEWER_TABLE_LOADER_H_

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

#include "viewer/logic/cache_rows.h"
#include "viewer/logic/page_words.h"

namespace zevro::viewer {

class TableLoader final : public QObject {
  Q_OBJECT

 public:
  explicit TableLoader(QObject* parent = nullptr);
  ~TableLoader() override;

  // Starts reading `cache_directory`, after ending any reading still going.
  void Start(const QString& cache_directory);
  void Cancel();
  // Ends the reading and waits for its thread.
  void Stop();
  bool Running() const { return thread_ != nullptr && thread_->isRunning(); }

 signals:
  void Rows(std::shared_ptr<zevro::viewer::RowBatch> rows);
  void Titles(std::shared_ptr<std::vector<zevro::viewer::TitleOf>> titles);
  // Every record is read; the texts of the cached files come next.
  void ReadingTexts();
  // The words of the pages (nullptr when they could not be kept).
  void Words(std::shared_ptr<zevro::viewer::PageWords> words);
  // Per thousand of the index's pages read, then of the pages' titles.
  void Progress(int per_mille);
  void Damage(QString line);
  void Finished(zevro::viewer::ReadResult result);

 private:
  class Sink;
  std::unique_ptr<QThread> thread_;
  std::shared_ptr<std::atomic<bool>> cancel_;
};

}  // namespace zevro::viewer

Q_DECLARE_METATYPE(zevro::viewer::ReadResult)

#endif  // ZEVRO_VIEWER_TABLE_LOADER_H_
