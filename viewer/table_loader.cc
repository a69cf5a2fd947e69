/*
 * Runs ReadRows on a worker thread and turns its callbacks into signals emitted on the loader's
 * own thread. Start gives each reading a fresh cancel flag, shared by the loader, the worker and
 * the queued calls: its value asks the reading to end, its identity tells which reading a call
 * belongs to.
 */
#include "viewer/table_loader.h"

#include <QFile>

#include "platform/env.h"

namespace zevro::viewer {

// Carries what the reading thread finds over to the loader's thread. What
// a reading sends after it was replaced by another is dropped there.
class TableLoader::Sink final : public RowSink {
 public:
  Sink(TableLoader* loader, std::shared_ptr<std::atomic<bool>> cancel)
      : loader_(loader), cancel_(std::move(cancel)) {}

  void OnRows(std::unique_ptr<RowBatch> rows) override {
    std::shared_ptr<RowBatch> shared(std::move(rows));
    Post([shared](TableLoader* loader) { emit loader->Rows(shared); });
  }
  void OnTitles(std::vector<TitleOf> titles) override {
    auto shared = std::make_shared<std::vector<TitleOf>>(std::move(titles));
    Post([shared](TableLoader* loader) { emit loader->Titles(shared); });
  }
  void OnReadingTexts() override {
    Post([](TableLoader* loader) { emit loader->ReadingTexts(); });
  }
  void OnWords(std::unique_ptr<PageWords> words) override {
    std::shared_ptr<PageWords> shared(std::move(words));
    Post([shared](TableLoader* loader) { emit loader->Words(shared); });
  }
  void OnProgress(uint64_t done, uint64_t total) override {
    if (total == 0) return;
    // Clamped, so a done beyond total still gives 1000; 1 of 3 gives 333. Repeats are dropped to
    // spare the event queue, and last_ begins at -1 so that a first 0 goes out.
    const int per_mille = static_cast<int>(std::min(done, total) * 1000 / total);
    if (per_mille == last_) return;
    last_ = per_mille;
    Post([per_mille](TableLoader* loader) { emit loader->Progress(per_mille); });
  }
  void OnDamage(const std::string& line) override {
    const QString text = QString::fromStdString(line);
    Post([text](TableLoader* loader) { emit loader->Damage(text); });
  }
  bool Cancelled() override { return cancel_->load(std::memory_order_relaxed); }

  template <typename Send>
  void Post(Send send) {
    // The body runs in the event loop of the loader's thread, where cancel_ is also replaced, so
    // it needs no lock. Comparing pointers rather than the flag's value lets a cancelled reading
    // still deliver Finished, until another Start.
    QMetaObject::invokeMethod(
        loader_,
        [loader = loader_, cancel = cancel_, send] {
          if (loader->cancel_ == cancel) send(loader);
        },
        Qt::QueuedConnection);
  }

 private:
  TableLoader* loader_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  int last_ = -1;
};

TableLoader::TableLoader(QObject* parent) : QObject(parent) { qRegisterMetaType<ReadResult>(); }

TableLoader::~TableLoader() { Stop(); }

void TableLoader::Start(const QString& cache_directory) {
  Stop();
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  const std::string directory = QFile::encodeName(cache_directory).toStdString();
  thread_.reset(QThread::create([this, directory, cancel = cancel_] {
    Sink sink(this, cancel);
    const ReadResult result = ReadRows(PosixEnv(), directory, sink);
    sink.Post([result](TableLoader* loader) { emit loader->Finished(result); });
  }));
  thread_->start();
}

void TableLoader::Cancel() {
  if (cancel_ != nullptr) cancel_->store(true);
}

void TableLoader::Stop() {
  if (thread_ == nullptr) return;
  Cancel();
  // The worker uses this loader, and a QThread must not be destroyed while running, so wait comes
  // before reset.
  thread_->wait();
  thread_.reset();
}

}  // namespace zevro::viewer
