/*
 * Runs a command on a worker thread while the calling thread turns a local event loop, so that the
 * dialog and the window stay alive. During the run the two sides meet only in the hook's two
 * atomics: the worker stores its progress and asks for the cancel flag, and the calling thread
 * does the reverse. The status and the messages are read once the worker has ended.
 */
#include "viewer/job_runner.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <memory>

#include "exporter/common/exit_status.h"
#include "platform/env.h"
#include "viewer/texts.h"

namespace zevro::viewer {
namespace {

// The hook as the job's thread sees it: progress kept in atomics that the
// dialog reads on a timer, and the dialog's Cancel.
class DialogHook final : public exporter::JobHook {
 public:
  void OnProgress(exporter::JobStage stage, uint64_t done, uint64_t total) override {
    if (total == 0) return;
    // Reading is the first tenth, writing the rest.
    const uint64_t share = std::min(done, total) * 1000 / total;
    // With 50 of 200 done, share is 250: reading shows 25 of 1000, writing 100 + 225 = 325.
    per_mille_.store(static_cast<int>(
        stage == exporter::JobStage::kReading ? share / 10 : 100 + share * 9 / 10));
  }
  bool Cancelled() override { return cancel_.load(); }

  std::atomic<int> per_mille_{0};
  std::atomic<bool> cancel_{false};
};

QString Contents(std::FILE* file) {
  // The stream was last written to and stands at its end; it has to go back to the start or
  // nothing would be read.
  std::fflush(file);
  std::rewind(file);
  QByteArray bytes;
  char block[4096];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    bytes.append(block, static_cast<qsizetype>(got));
  }
  return QString::fromUtf8(bytes);
}

}  // namespace

JobOutcome RunJob(QWidget* parent, const QString& label, std::FILE* out,
                  const std::function<int(const exporter::ExportContext&)>& command) {
  JobOutcome outcome;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), &std::fclose);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> nowhere(nullptr, &std::fclose);
  if (out == nullptr) {
    nowhere.reset(std::fopen("/dev/null", "w"));
    out = nowhere.get();
  }
  if (err == nullptr || out == nullptr) {
    outcome.status = exporter::kExitDamaged;
    outcome.messages = Tr("No temporary file could be made for the job's messages.");
    return outcome;
  }
  DialogHook hook;
  exporter::ExportContext context;
  context.env = &PosixEnv();
  context.out = out;
  context.err = err.get();
  context.hook = &hook;

  QProgressDialog dialog(label, Tr("Cancel"), 0, 1000, parent);
  dialog.setObjectName(QStringLiteral("jobProgress"));
  dialog.setWindowTitle(label);
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setMinimumDuration(0);
  // Left on, these two would reset and hide the dialog as soon as it reached 1000, though the
  // command may still be running.
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setValue(0);
  // Cancel only raises the flag; the command goes on until it next asks the hook.
  QObject::connect(&dialog, &QProgressDialog::canceled, [&hook] { hook.cancel_.store(true); });

  QEventLoop loop;
  // The thread's function holds references to locals of RunJob, so wait() must come before the
  // return.
  std::unique_ptr<QThread> thread(QThread::create([&] { outcome.status = command(context); }));
  QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { dialog.setValue(hook.per_mille_.load()); });
  timer.start(50);
  thread->start();
  loop.exec();
  thread->wait();
  timer.stop();
  dialog.hide();
  // Both are needed: a command that finished before it noticed the Cancel keeps its own status and
  // does not count as cancelled.
  outcome.cancelled = hook.cancel_.load() && outcome.status == exporter::kExitCancelled;
  outcome.messages = Contents(err.get());
  return outcome;
}

}  // namespace zevro::viewer
