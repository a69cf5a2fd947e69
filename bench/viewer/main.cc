// viewer_bench: how zevview's window answers while it opens a large cache.
// A cache of 100 000 records written by the real database library is opened
// by the viewer's own window (offscreen) in a child process, round after
// round, beside `zevexport list` of the same cache to /dev/null (the same
// exact reading on the command line) and the window with no cache. Each
// round tells:
//   first rows   from the opening to the first rows in the table
//   all rows     to the last live row in the table
//   finished     to the end of the reading (the pages' titles too)
//   pause        the longest gap of a 1 ms timer in the window's event loop
//                from the opening to the end: how long the window froze
//   memory       the child's peak resident memory, less the empty window's
//   one thread   the same reading done on the window's own thread, with the
//                rows put in the same table: the window would freeze for
//                all of it (what the reading thread buys)
// Figures are medians over the rounds, and ratios to zevexport list's time
// and memory in the same rounds.
//   viewer_bench [--records N] [--rounds R] [--keep] [--dir PARENT]
#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/harness/bench_options.h"
#include "bench/harness/child_run.h"
#include "bench/harness/rounds.h"
#include "platform/env.h"
#include "viewer/logic/cache_rows.h"
#include "viewer/logic/page_words.h"
#include "viewer/main_window.h"
#include "viewer/record_model.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kDefaultRecords = 100000;
constexpr uint64_t kDefaultRounds = 5;
constexpr char kChild[] = "--child";
constexpr char kInline[] = "--inline";
const zevro::bench::ChildOptions kOutputDiscarded = {.directory = "", .discard_output = true};

int Fail(const std::string& what) {
  std::fprintf(stderr, "viewer_bench: %s failed\n", what.c_str());
  return 1;
}

// The child: opens `cache` (or nothing) in the window and writes its
// figures, in milliseconds, to `out`: first rows, all rows, finished, pause.
int Child(int argc, char** argv, const std::string& cache, uint64_t live, const std::string& out) {
  QApplication app(argc, argv);
  zevro::viewer::MainWindow window;
  window.show();
  QApplication::processEvents();
  auto* table = window.findChild<QTableView*>("table");
  auto* cancel = window.findChild<QWidget*>("cancelLoad");
  double first = -1, all = -1, finished = -1, pause = 0;
  QElapsedTimer clock;
  QElapsedTimer tick;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const double gap = static_cast<double>(tick.nsecsElapsed()) / 1e6;
    tick.restart();
    pause = std::max(pause, gap);
    const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const int rows = table->model()->rowCount();
    if (first < 0 && rows > 0) first = now;
    if (all < 0 && static_cast<uint64_t>(rows) >= live) all = now;
    if (cache.empty() || (!cancel->isVisible() && rows > 0)) {
      finished = now;
      QApplication::quit();
    }
  });
  clock.start();
  tick.start();
  if (!cache.empty()) window.OpenCache(QString::fromStdString(cache));
  timer.start();
  QApplication::exec();
  FILE* file = std::fopen(out.c_str(), "w");
  if (file == nullptr) return 1;
  std::fprintf(file, "%f %f %f %f\n", first, all, finished, pause);
  return std::fclose(file) == 0 ? 0 : 1;
}

// Puts the rows straight into a table model, on the calling thread.
class InlineSink final : public zevro::viewer::RowSink {
 public:
  explicit InlineSink(zevro::viewer::RecordModel& model) : model_(model) {}
  void OnRows(std::unique_ptr<zevro::viewer::RowBatch> rows) override {
    model_.Append(std::move(rows));
  }
  void OnTitles(std::vector<zevro::viewer::TitleOf> titles) override { model_.SetTitles(titles); }
  void OnReadingTexts() override {}
  void OnWords(std::unique_ptr<zevro::viewer::PageWords>) override {}
  void OnProgress(uint64_t, uint64_t) override {}
  void OnDamage(const std::string&) override {}
  bool Cancelled() override { return false; }

 private:
  zevro::viewer::RecordModel& model_;
};

// The child of the one-thread kind: the reading's milliseconds to `out`.
int InlineChild(int argc, char** argv, const std::string& cache, const std::string& out) {
  QApplication app(argc, argv);
  zevro::viewer::RecordModel model;
  InlineSink sink(model);
  QElapsedTimer clock;
  clock.start();
  zevro::viewer::ReadRows(zevro::PosixEnv(), cache, sink);
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  FILE* file = std::fopen(out.c_str(), "w");
  if (file == nullptr) return 1;
  std::fprintf(file, "%f\n", ms);
  return std::fclose(file) == 0 ? 0 : 1;
}

struct Opened {
  double first = 0, all = 0, finished = 0, pause = 0;
  int64_t rss_kib = 0;
  double seconds = 0;
};

std::optional<Opened> Open(const std::string& self, const std::string& cache, uint64_t live,
                           const std::string& out) {
  const auto run =
      zevro::bench::RunChild({self, kChild, cache, std::to_string(live), out}, kOutputDiscarded);
  if (!run || run->status != 0) return std::nullopt;
  Opened opened;
  FILE* file = std::fopen(out.c_str(), "r");
  if (file == nullptr) return std::nullopt;
  const int read = std::fscanf(file, "%lf %lf %lf %lf", &opened.first, &opened.all,
                               &opened.finished, &opened.pause);
  std::fclose(file);
  if (read != 4) return std::nullopt;
  opened.rss_kib = run->max_rss_kib;
  opened.seconds = run->seconds;
  return opened;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], kChild) == 0) {
    int qt_argc = 1;
    return Child(qt_argc, argv, argv[2], std::stoull(argv[3]), argv[4]);
  }
  if (argc == 4 && std::strcmp(argv[1], kInline) == 0) {
    int qt_argc = 1;
    return InlineChild(qt_argc, argv, argv[2], argv[3]);
  }
  uint64_t records = kDefaultRecords;
  uint64_t rounds = kDefaultRounds;
  zevro::bench::WorkOptions work_options;
  CLI::App app("zevview opening a large cache, against zevexport list of it", "viewer_bench");
  zevro::bench::AddCount(app, "--records", &records, "records of the cache");
  zevro::bench::AddCount(app, "--rounds", &rounds, "rounds, each kind once per round");
  zevro::bench::AddWorkOptions(app, &work_options);
  if (const auto status = zevro::bench::ParseBenchOptions(app, argc, argv)) return *status;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const auto made_work = zevro::bench::MakeWorkDirectory(work_options.parent, "zevview-bench");
  if (!made_work) return Fail("mkdtemp");
  const std::string& work = *made_work;
  const std::string cache = work + "/cache";
  const auto made = zevro::bench::RunChild(
      {ZEVDBCACHE_PATH, cache, "--records", std::to_string(records)}, kOutputDiscarded);
  if (!made || made->status != 0) return Fail("zevdbcache (is libdb1-compat installed?)");
  // The live records, as zevexport lists them: a line each after the header.
  const std::string listing = work + "/list.csv";
  const std::string list_command = std::string(ZEVEXPORT_PATH) + " list " + cache + " > " + listing;
  if (std::system(list_command.c_str()) != 0) return Fail("zevexport list");
  uint64_t live = 0;
  {
    FILE* file = std::fopen(listing.c_str(), "r");
    if (file == nullptr) return Fail("reading the list");
    for (int c; (c = std::fgetc(file)) != EOF;) live += c == '\n' ? 1 : 0;
    std::fclose(file);
    live -= 1;
  }
  std::printf("cache: %llu records (%llu live)\n", static_cast<unsigned long long>(records),
              static_cast<unsigned long long>(live));

  const std::string self = fs::canonical("/proc/self/exe").string();
  const std::string out = work + "/figures";
  std::vector<double> first, all, finished, pause, list_seconds, first_ratio, all_ratio;
  std::vector<double> rss, empty_rss, list_rss, inline_ms;
  for (uint64_t round = 0; round <= rounds; ++round) {
    const auto list = zevro::bench::RunChild({ZEVEXPORT_PATH, "list", cache}, kOutputDiscarded);
    const std::optional<Opened> opened = Open(self, cache, live, out);
    const std::optional<Opened> empty = Open(self, "", 0, out);
    if (!list || list->status != 0) return Fail("zevexport list");
    if (!opened || !empty) return Fail("the viewer");
    const auto one_thread = zevro::bench::RunChild({self, kInline, cache, out}, kOutputDiscarded);
    double one_thread_ms = 0;
    FILE* figures = std::fopen(out.c_str(), "r");
    if (!one_thread || one_thread->status != 0 || figures == nullptr ||
        std::fscanf(figures, "%lf", &one_thread_ms) != 1) {
      return Fail("the reading on one thread");
    }
    std::fclose(figures);
    if (round == 0) continue;  // warms the page cache
    inline_ms.push_back(one_thread_ms);
    first.push_back(opened->first);
    all.push_back(opened->all);
    finished.push_back(opened->finished);
    pause.push_back(opened->pause);
    list_seconds.push_back(list->seconds * 1000);
    first_ratio.push_back(opened->first / (list->seconds * 1000));
    all_ratio.push_back(opened->all / (list->seconds * 1000));
    rss.push_back(static_cast<double>(opened->rss_kib) / 1024);
    empty_rss.push_back(static_cast<double>(empty->rss_kib) / 1024);
    list_rss.push_back(static_cast<double>(list->max_rss_kib) / 1024);
  }
  using zevro::bench::Median;
  std::printf("zevexport list of the cache:          %8.1f ms, %6.1f MiB peak\n",
              Median(list_seconds), Median(list_rss));
  std::printf("viewer, first rows in the table:      %8.1f ms (%.2fx zevexport list)\n",
              Median(first), Median(first_ratio));
  std::printf("viewer, all %llu live rows in the table: %8.1f ms (%.2fx zevexport list)\n",
              static_cast<unsigned long long>(live), Median(all), Median(all_ratio));
  std::printf("viewer, reading ended (titles too):   %8.1f ms\n", Median(finished));
  std::printf("viewer, longest pause of the event loop while reading: %.1f ms\n", Median(pause));
  std::printf(
      "the same reading on the window's own thread: the window frozen %.1f ms "
      "(%.0fx the longest pause above)\n",
      Median(inline_ms), Median(inline_ms) / Median(pause));
  std::printf(
      "viewer, peak memory: %.1f MiB, of which %.1f MiB the empty window's "
      "(%.1f MiB for the records)\n",
      Median(rss), Median(empty_rss), Median(rss) - Median(empty_rss));
  if (!work_options.keep) fs::remove_all(work);
  return 0;
}
